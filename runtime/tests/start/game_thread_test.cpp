/*
 * Builds a small six-module game out of PE files in a temporary folder, lets run_game load and
 * start it, and checks what guest code finds at its entry. SetUp writes the files and the matching
 * description; a test then changes the description, the choices or the environment and calls
 * run(). Fake entry functions record into g_entry_calls and g_at_entry while the guest context is
 * live, and the tests compare those records once run_game has returned. The fakes are plain
 * functions, so these globals are their only channel: SetUp clears them, and g_words_to_read has
 * to be filled before the run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "pe_builder.h"
#include "guest_test.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "advapi32/registry.h"
#include "host/script.h"
#include "start/game_thread.h"
#include "pe/pe_image.h"
#include "sys/platform.h"

namespace {
using namespace recomp;
using testkit::PeBuilder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// The test game's modules, in load order, with the bases they are placed at.
enum Module { kExe, kHarvolink, kMsvcrt, kMsvcirt, kKostrab, kKosvelt, kModuleCount };
// Indexed by Module, so both lists must keep the same order. An entry is 0x1000 above its base:
// for kMsvcrt, 0x12001000.
constexpr uint32_t kBases[kModuleCount] = {0x400000, 0x11000000, 0x12000000, 0x13000000, 0x14000000, 0x15000000};
constexpr uint32_t entry_of(Module m) { return kBases[m] + 0x1000; }
// Offset 0xFF0 in the executable, just below its code at 0x1000. The word reads 0 unless the start
// sets the add-on's flag.
constexpr uint32_t kAddOnFlag = 0x400FF0;

// ---- what the fakes saw ----

struct EntryCall {
  // The fake's template argument, an index into kBases.
  int module;
  uint32_t return_address, instance, reason, reserved;
  // Ordered as the host's module list, so it matches Module only while the description holds all
  // six modules.
  std::vector<bool> entries_done;  // every module's flag while this entry ran
};
std::vector<EntryCall> g_entry_calls;

// Values are copied out, because the tests look at them after the run is over.
struct AtGameEntry {
  bool reached = false;
  // The return address starts as a value other than the expected 0, so a check for 0 can't pass
  // without the entry having run.
  uint32_t esp = 0, return_address = 0xFFFFFFFF;
  std::vector<std::string> slot_names;
  // Parallel to slot_names: whether the runtime has a function for that import.
  std::vector<bool> slot_has_function;
  std::map<uint32_t, uint32_t> words;  // guest words read at the entry
  std::vector<std::pair<std::string, bool>> modules;
  std::vector<bool> entry_is_the_tests;  // per module: the test's fake still sits at its entry
  std::string game_name, command_line, executable_name;
  std::vector<std::pair<std::string, uint32_t>> mod_values;
  std::vector<std::string> music_prefixes;
  size_t icon_size = 0;
  std::string registry_file;
  uint8_t trace_imports = 0, trace_entries = 0;
  std::optional<std::string> trace_filter;
  std::optional<uint32_t> error_report_address;
  std::map<uint32_t, std::string> watched;
  std::vector<std::string> script_left;
  bool clock_scripted = false;
  uint32_t tick = 0;
};
AtGameEntry g_at_entry;
// Guest addresses a test wants read. The reading happens inside the game's entry, when imports,
// relocations and add-on flags are already in place.
std::vector<uint32_t> g_words_to_read;

// One instantiation per library gives each its own function address and its own module number.
// Nothing in the call itself has to tell the fake which library it stands for, and
// game_entry_point can recognise each fake by address.
template <int M>
void library_entry(GuestContext& ctx) {
  // At entry esp points to the return address, with the three DllMain arguments in the words above
  // it: instance, reason, reserved.
  EntryCall call{M, ctx.read32(ctx.esp), ctx.read32(ctx.esp + 4), ctx.read32(ctx.esp + 8), ctx.read32(ctx.esp + 12), {}};
  // Taken at the moment of the call, so the flags show which entries had been started before this
  // one.
  for (const LoadedModule& m : ctx.host->modules) call.entries_done.push_back(m.entry_done);
  g_entry_calls.push_back(call);
  // A nonzero result is how a DllMain reports success.
  ctx.eax = 1;
  ctx.esp += 16;  // stdcall: the return address and three arguments
}

// Stands at the executable's entry and takes the whole snapshot before it returns to the start
// code.
template <int M>
void game_entry_point(GuestContext& ctx) {
  static_assert(M == kExe);
  AtGameEntry& a = g_at_entry;
  a.reached = true;
  a.esp = ctx.esp;
  a.return_address = ctx.read32(ctx.esp);
  for (const ImportSlot& s : ctx.import_slots) {
    a.slot_names.push_back(s.name);
    a.slot_has_function.push_back(s.function != nullptr);
  }
  for (uint32_t w : g_words_to_read) a.words[w] = ctx.read32(w);
  const HostState& host = *ctx.host;
  for (const LoadedModule& m : host.modules) a.modules.push_back({m.name, m.entry_done});
  // In Module order, like kBases. Comparing these with the function registered at each entry shows
  // where another function has taken a fake's place.
  const GuestFn fakes[kModuleCount] = {&game_entry_point<kExe>,    &library_entry<kHarvolink>,
                                       &library_entry<kMsvcrt>,     &library_entry<kMsvcirt>,
                                       &library_entry<kKostrab>,    &library_entry<kKosvelt>};
  for (int m = 0; m < kModuleCount; ++m)
    a.entry_is_the_tests.push_back(ctx.functions.find(entry_of(Module(m))) == fakes[m]);
  a.game_name = host.game_name;
  a.command_line = host.command_line;
  a.executable_name = host.executable_name;
  a.mod_values = host.mod_values;
  a.music_prefixes = host.music_prefixes;
  a.icon_size = host.icon.size();
  // A host without a registry gives an empty name, which the test's search for the registry file
  // name then rejects.
  a.registry_file = host.registry ? host.registry->file_path : "";
  a.trace_imports = ctx.trace_imports;
  a.trace_entries = ctx.trace_entries;
  a.trace_filter = ctx.trace_filter;
  a.error_report_address = ctx.error_report_address;
  // Copied into a map sorted by address, so tests can compare the pairs in a fixed order.
  a.watched.insert(ctx.watched.begin(), ctx.watched.end());
  a.script_left.assign(host.script->pending.begin(), host.script->pending.end());
  a.clock_scripted = host.clocks.scripted;
  // Read through the guest's clock function, so it is the time the game itself would get.
  a.tick = guest_clock_ms(ctx);
  // The entry point has no arguments, so only the return address is popped.
  ctx.esp += 4;
}

// ---- the test game ----

struct BuiltGame {
  // The key keeps the library name's letter case from the import list: "msvcirt:kernel32.dll" and
  // "exe:KERNEL32.dll" are separate entries.
  std::map<std::string, uint32_t> iat;  // "module:library" -> guest address of that import address table
};

// A module with an entry at 0x1000, code room up to 0x1040, and exports at
// 0x1010 and up.
PeBuilder module_builder(uint32_t base, bool library) {
  PeBuilder b(base, library);
  // 0xC3 is the x86 return instruction; 0x40 of them fill 0x1000 to 0x103F, so each export address
  // below falls on a valid instruction.
  b.add_bytes(std::vector<uint8_t>(0x40, 0xC3));
  b.set_entry(PeBuilder::kMainRva);
  return b;
}

// Writes the six files and returns where their import tables will be in guest memory. File names
// differ in letter case from the description's, as with "game.EXE" and "Game.exe", so the start
// has to find files whatever their case.
BuiltGame write_game(const std::string& folder) {
  BuiltGame g;
  // The builder returns one table offset per library, in the order of the list. Adding the
  // module's base turns it into the guest address that the tests read.
  auto note = [&](const char* module, uint32_t base, const std::vector<PeBuilder::ImportLibrary>& libs,
                  const std::vector<uint32_t>& iats) {
    for (size_t i = 0; i < libs.size(); ++i) g.iat[std::string(module) + ":" + libs[i].dll] = base + iats[i];
  };
  {
    PeBuilder b = module_builder(kBases[kExe], false);
    std::vector<PeBuilder::ImportLibrary> libs = {
        {"KERNEL32.dll", {{.name = "GetCurrentThreadId"}, {.name = "GetModuleHandleA"}}},
        {"Harvolink.dll", {{.name = "HarvoMake"}}},
        {"ddraw.dll", {{.name = "DirectDrawEnumerateA"}}}};
    note("exe", kBases[kExe], libs, b.imports(libs));
    PeBuilder::write_file(folder + "/game.EXE", b.build());
  }
  {
    PeBuilder b = module_builder(kBases[kHarvolink], true);
    b.exports(1, {{.name = "HarvoMake", .rva = 0x1010}});
    // The three ways an import can resolve: by name, by an ordinal that exists (3 is free), and by
    // one beyond the exports (99), which ends up as a slot named "#99".
    std::vector<PeBuilder::ImportLibrary> libs = {
        {"MSVCRT.dll", {{.name = "malloc"}, {.ordinal = 3}, {.ordinal = 99}}}};
    note("harvolink", kBases[kHarvolink], libs, b.imports(libs));
    PeBuilder::write_file(folder + "/harvolink.dll", b.build());
  }
  {
    // Built for another base: the start moves it, its pointer with it.
    PeBuilder b = module_builder(0x10000000, true);
    // A pointer to offset 0x1030, stored at offset 0x1020. Placed at 0x12000000 the module moves
    // up by 0x02000000, so the word at 0x12001020 must become 0x12001030.
    b.patch_dword(0x1020, 0x10001030);
    // In 0x3020 the top four bits are relocation type 3, a full 32-bit address, and the rest is
    // offset 0x020 in the page at 0x1000: the dword patched above.
    b.relocations({{0x1000, {0x3020}}});
    // Ordinals count from 1 and the empty entry uses up number 2, so malloc is 1 and free is 3.
    b.exports(1, {{.name = "malloc", .rva = 0x1010}, {}, {.name = "free", .rva = 0x1014}});
    PeBuilder::write_file(folder + "/MSVCRT.DLL", b.build());
  }
  {
    PeBuilder b = module_builder(kBases[kMsvcirt], true);
    std::vector<PeBuilder::ImportLibrary> libs = {{"kernel32.dll", {{.name = "GetCurrentThreadId"}}}};
    note("msvcirt", kBases[kMsvcirt], libs, b.imports(libs));
    PeBuilder::write_file(folder + "/MSVCIRT.dll", b.build());
  }
  {
    PeBuilder b = module_builder(kBases[kKostrab], true);
    b.exports(1, {{.name = "KosOpen", .rva = 0x1010}});
    PeBuilder::write_file(folder + "/kostrab.dll", b.build());
  }
  {
    PeBuilder b = module_builder(kBases[kKosvelt], true);
    // KosOpen is exported by kostrab.dll and KosMissing is not, so one table holds both an
    // export's address and a slot.
    std::vector<PeBuilder::ImportLibrary> libs = {
        {"KOSTRAB.DLL", {{.name = "KosOpen"}, {.name = "KosMissing"}}},
        {"KERNEL32.DLL", {{.name = "GetCurrentThreadId"}}}};
    note("kosvelt", kBases[kKosvelt], libs, b.imports(libs));
    PeBuilder::write_file(folder + "/KOSVELT.DLL", b.build());
  }
  return g;
}

// Static, so the returned reference stays valid for the whole program. The size is 64 * 64 * 4 =
// 16384 bytes.
const std::vector<uint8_t>& test_icon() {
  static const std::vector<uint8_t> icon(64 * 64 * 4, 0x7F);
  return icon;
}

GameDescription test_description() {
  GameDescription d;
  d.name = "Testgame";
  d.default_command_line = "Game.exe -english -3dfx";
  d.add_ons = {{"--addon", kAddOnFlag, "Extra"}};
  // Both options carry a 1 here while SetUp chooses 2 and 0, so a value taken from the description
  // instead of the choices would show.
  d.mod_options = {{"frame_limiter", "Frame rate", {"Original", "30", "60"}, 1, false},
                   {"give_up", "Ask before giving up", {"Off", "On"}, 1, false}};
  // In Module order; the tests erase and rename entries by index. Each base is where the module
  // must end up, which for MSVCRT.DLL isn't the one in its file.
  d.modules = {{"Game.exe", "", "", kBases[kExe]},          {"Harvolink.dll", "", "", kBases[kHarvolink]},
               {"MSVCRT.DLL", "", "", kBases[kMsvcrt]},     {"msvcirt.dll", "", "", kBases[kMsvcirt]},
               {"KOSTRAB.DLL", "", "", kBases[kKostrab]},   {"KOSVELT.DLL", "", "", kBases[kKosvelt]}};
  // Keyed by the address after placement, so MSVCRT.DLL's entry is 0x12001000 although its file is
  // built for 0x10000000.
  d.translated_functions = {{entry_of(kExe), &game_entry_point<kExe>},
                            {entry_of(kHarvolink), &library_entry<kHarvolink>},
                            {entry_of(kMsvcrt), &library_entry<kMsvcrt>},
                            {entry_of(kMsvcirt), &library_entry<kMsvcirt>},
                            {entry_of(kKostrab), &library_entry<kKostrab>},
                            {entry_of(kKosvelt), &library_entry<kKosvelt>}};
  d.icon = test_icon();
  d.music_prefixes = {{"music/Track"}, {"music/Arack"}};
  return d;
}

class GameThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive each fixture, so records of an earlier test would otherwise count in
    // this one.
    g_entry_calls.clear();
    g_at_entry = {};
    g_words_to_read.clear();
    game_ = write_game(folder_.path());
    description_ = test_description();
    // Points at the fixture's copy, so a test can still change description_ after SetUp and the
    // run will see it.
    start_.description = &description_;
    start_.folder = folder_.path();
    // Flags and option values go by position: the first flag belongs to the first add-on, the
    // second value to give_up.
    start_.add_on_flags = {true};
    start_.mod_values = {2, 0};
    start_.command_line = "Game.exe -english -3dfx";
    // Lookups through this hook see only env_. A variable that a test didn't set counts as unset,
    // whatever the machine running the tests has.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto found = env_.find(name);
      if (found == env_.end()) return std::nullopt;
      return found->second;
    };
  }
  // The hook holds this fixture's address, so it must be gone before the fixture is.
  void TearDown() override { sys::hooks().get_env = nullptr; }

  // Runs the game thread; returns what it printed.
  std::string run() {
    testkit::CapturedOutput out;
    run_game(start_);
    return out.text();
  }
  // Table entries are four bytes each. The lookup throws for a key that write_game didn't note,
  // including one in another letter case.
  uint32_t iat(const std::string& which, uint32_t index = 0) { return game_.iat.at(which) + 4 * index; }

  testkit::TempFolder folder_;
  BuiltGame game_;
  GameDescription description_;
  GameThreadStart start_;
  std::map<std::string, std::string> env_;
};

TEST_F(GameThreadTest, LoadsBindsAndStartsTheGame) {
  const std::string imports_file = folder_ / "imports.txt";
  env_["RECOMP_IMPORTS"] = imports_file;
  g_words_to_read = {iat("exe:KERNEL32.dll", 0),   iat("exe:KERNEL32.dll", 1), iat("exe:Harvolink.dll"),
                     iat("exe:ddraw.dll"),         iat("harvolink:MSVCRT.dll", 0),
                     iat("harvolink:MSVCRT.dll", 1), iat("harvolink:MSVCRT.dll", 2),
                     iat("msvcirt:kernel32.dll"),  iat("kosvelt:KOSTRAB.DLL", 0), iat("kosvelt:KOSTRAB.DLL", 1),
                     iat("kosvelt:KERNEL32.DLL"),  0x12001020,  // the moved library's own pointer
                     kAddOnFlag,                   0x7FFD0000, 0x7FFD0004, 0x7FFD0008, 0x7FFD0018};

  const std::string printed = run();

  // One slot per distinct import, shared by every module that imports it,
  // whatever letter case the importing file gave the library's name.
  // Imports of the game's own modules go to their exports; one a module
  // doesn't have gets a slot.
  EXPECT_THAT(g_at_entry.slot_names,
              ElementsAre("kernel32.dll!GetCurrentThreadId", "kernel32.dll!GetModuleHandleA",
                          "ddraw.dll!DirectDrawEnumerateA", "msvcrt.dll!#99", "kostrab.dll!KosMissing"));
  // The runtime has the two kernel32 functions. A slot without a function is still made, so the
  // game starts even though three imports have nothing behind them.
  EXPECT_THAT(g_at_entry.slot_has_function, ElementsAre(true, true, false, false, false));
  // A slot is bound as 0xF0000000 plus its index, so KosMissing, the fifth, is 0xF0000004. An
  // export is bound as base plus offset: free is 0x12000000 + 0x1014. The words at 0x7FFD0000
  // follow the Windows thread block: end of the exception chain, top and bottom of the stack (4 MB
  // apart), and at 0x18 the block's own address.
  const std::map<uint32_t, uint32_t> expected_words = {
      {iat("exe:KERNEL32.dll", 0), 0xF0000000},     {iat("exe:KERNEL32.dll", 1), 0xF0000001},
      {iat("exe:Harvolink.dll"), 0x11001010},       {iat("exe:ddraw.dll"), 0xF0000002},
      {iat("harvolink:MSVCRT.dll", 0), 0x12001010}, {iat("harvolink:MSVCRT.dll", 1), 0x12001014},
      {iat("harvolink:MSVCRT.dll", 2), 0xF0000003}, {iat("msvcirt:kernel32.dll"), 0xF0000000},
      {iat("kosvelt:KOSTRAB.DLL", 0), 0x14001010},  {iat("kosvelt:KOSTRAB.DLL", 1), 0xF0000004},
      {iat("kosvelt:KERNEL32.DLL"), 0xF0000000},    {0x12001020, 0x12001030},
      {kAddOnFlag, 1},                              {0x7FFD0000, 0xFFFFFFFF},
      {0x7FFD0004, 0x70000000},                     {0x7FFD0008, 0x6FC00000},
      {0x7FFD0018, 0x7FFD0000}};
  EXPECT_EQ(g_at_entry.words, expected_words);

  // The start's summary counts modules, functions and slots, not imports.
  EXPECT_THAT(printed, HasSubstr("6 modules loaded, 6 functions, 5 imports for the runtime\n"));
  EXPECT_THAT(printed, HasSubstr("the game's entry point returned\n"));
  EXPECT_LT(printed.find("imports for the runtime"), printed.find("entry point returned"));
  // Binary mode keeps line ends as written; the comparison covers each byte, including that no
  // newline follows the last name.
  std::ifstream in(imports_file, std::ios::binary);
  // Only the imports without a runtime function are listed, in slot order.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "ddraw.dll!DirectDrawEnumerateA\nmsvcrt.dll!#99\nkostrab.dll!KosMissing");

  // The host state the game starts with.
  EXPECT_THAT(g_at_entry.modules, ElementsAre(Pair("game.exe", true), Pair("harvolink.dll", true),
                                              Pair("msvcrt.dll", true), Pair("msvcirt.dll", true),
                                              Pair("kostrab.dll", false), Pair("kosvelt.dll", false)));
  EXPECT_EQ(g_at_entry.game_name, "Testgame");
  EXPECT_EQ(g_at_entry.command_line, "Game.exe -english -3dfx");
  // Module names are lower-cased for the host, while the command line keeps the letter case it was
  // given.
  EXPECT_EQ(g_at_entry.executable_name, "game.exe");
  EXPECT_THAT(g_at_entry.mod_values, ElementsAre(Pair("frame_limiter", 2u), Pair("give_up", 0u)));
  EXPECT_THAT(g_at_entry.music_prefixes, ElementsAre("music/Track", "music/Arack"));
  EXPECT_EQ(g_at_entry.icon_size, 64u * 64 * 4);
  EXPECT_THAT(g_at_entry.registry_file, HasSubstr(kRegistryFileName));

  // The executable's entry is reached last, from a return address of 0.
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_EQ(g_at_entry.return_address, 0u);
  // One word below the initial stack pointer: the pushed return address, and nothing else left
  // over from the library entries.
  EXPECT_EQ(g_at_entry.esp, 0x6FFFFF00u - 4);
}

TEST_F(GameThreadTest, RunsTheLibraryEntriesInTheirOrderAndNoOthers) {
  run();
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_TRUE(g_at_entry.entry_is_the_tests[kHarvolink]);
  // The C runtime layer may stand its own start-up in at its libraries'
  // entries; the order still shows in the flags each entry saw set.
  const std::vector<int> order = {kMsvcrt, kMsvcirt, kHarvolink};
  // An entry whose fake was replaced can't record a call, so it is left out. With both C runtime
  // entries replaced, only kHarvolink is expected.
  std::vector<int> expected_calls;
  for (int m : order)
    if (g_at_entry.entry_is_the_tests[m]) expected_calls.push_back(m);
  std::vector<int> calls;
  for (const EntryCall& c : g_entry_calls) calls.push_back(c.module);
  EXPECT_EQ(calls, expected_calls);
  for (const EntryCall& c : g_entry_calls) {
    EXPECT_EQ(c.return_address, 0u);
    EXPECT_EQ(c.instance, kBases[c.module]);
    EXPECT_EQ(c.reason, 1u);  // DLL_PROCESS_ATTACH
    EXPECT_EQ(c.reserved, 0u);
    // A flag is set before its own entry runs, hence k <= position. For kMsvcirt at position 1,
    // the flags of kMsvcrt and kMsvcirt are set and kHarvolink's is not.
    const size_t position = std::find(order.begin(), order.end(), c.module) - order.begin();
    for (size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(c.entries_done[order[k]], k <= position) << "entry of module " << c.module << ", flag of " << order[k];
    EXPECT_FALSE(c.entries_done[kKostrab]);
    EXPECT_FALSE(c.entries_done[kKosvelt]);
  }
}

// More add-on flags and option values than the description has, and a game
// without one of the libraries whose entries run: the extra ones and the
// missing one are passed over.
TEST_F(GameThreadTest, ExtraChoicesAndAMissingLibraryArePassedOver) {
  start_.add_on_flags = {true, true};
  start_.mod_values = {2, 0, 1};
  // The DLL stays in the folder and its fake stays registered; only the description drops it.
  // Later modules move down one place, so the check below uses the fakes' own module numbers.
  description_.modules.erase(description_.modules.begin() + 3);  // msvcirt.dll
  g_words_to_read = {kAddOnFlag};
  run();
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_EQ(g_at_entry.words.at(kAddOnFlag), 1u);
  EXPECT_THAT(g_at_entry.mod_values, ElementsAre(Pair("frame_limiter", 2u), Pair("give_up", 0u)));
  std::vector<int> calls;
  for (const EntryCall& c : g_entry_calls) calls.push_back(c.module);
  EXPECT_THAT(calls, Not(Contains(kMsvcirt)));
}

TEST_F(GameThreadTest, FewerChoicesThanTheGameOffersSetOnlyThoseGiven) {
  start_.add_on_flags = {};
  start_.mod_values = {2};
  g_words_to_read = {kAddOnFlag};
  run();
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_EQ(g_at_entry.words.at(kAddOnFlag), 0u);
  // An option without a given value gets no entry at all, rather than a default.
  EXPECT_THAT(g_at_entry.mod_values, ElementsAre(Pair("frame_limiter", 2u)));
}

TEST_F(GameThreadTest, TakesTheScriptsLeadingErrorsAndWatchStepsAndTheTraceSetting) {
  // The number is hexadecimal, in either letter case, with an optional plus sign. The watch step
  // finds the module regardless of case and watches its export at 0x14000000 + 0x1010. The wait
  // step is not one the start takes, so it stays for the run.
  env_["RECOMP_SCRIPT"] = "errors:+4010aB watch:KOSTRAB.dll wait:5";
  env_["RECOMP_TRACE"] = "Draw";
  run();
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_EQ(g_at_entry.trace_entries, 1);
  EXPECT_EQ(g_at_entry.error_report_address, 0x4010ABu);
  EXPECT_THAT(g_at_entry.watched, ElementsAre(Pair(0x14001010u, "KosOpen")));
  EXPECT_THAT(g_at_entry.script_left, ElementsAre("wait:5"));
  EXPECT_EQ(g_at_entry.trace_imports, 1);
  EXPECT_EQ(g_at_entry.trace_filter, "Draw");
}

// A leading "clock:" step starts the game's clock at its tick count (the
// start itself waits for nothing, so the game reads it as it is); one that
// names no 32-bit number is taken and leaves the host's clock.
TEST_F(GameThreadTest, ALeadingClockStepStartsTheGamesClockAtItsTickCount) {
  // The bounds are 4294967295, the largest 32-bit value, and one more, which no longer fits. In
  // the last case the clock step comes after an errors step, so it isn't leading any more and
  // stays in the script.
  struct Case {
    const char* script;
    bool scripted;
    uint32_t tick;
    std::vector<std::string> left;
  } cases[] = {{"clock:60000 errors:401000 quit", true, 60000, {"quit"}},
               {"clock:4294967295", true, 0xFFFFFFFFu, {}},
               {"clock:4294967296 quit", false, 0, {"quit"}},
               {"clock:ten", false, 0, {}},
               {"errors:401000 clock:5", false, 0, {"clock:5"}}};
  for (const Case& c : cases) {
    env_["RECOMP_SCRIPT"] = c.script;
    // Without this reset, the record of the previous case would satisfy the checks even if this
    // run never reached the game.
    g_at_entry = {};
    run();
    ASSERT_TRUE(g_at_entry.reached) << c.script;
    EXPECT_EQ(g_at_entry.clock_scripted, c.scripted) << c.script;
    // On the host's clock the tick count can be anything, so it is compared only when the script
    // set it.
    if (c.scripted) {
      EXPECT_EQ(g_at_entry.tick, c.tick) << c.script;
    }
    EXPECT_EQ(g_at_entry.script_left, c.left) << c.script;
  }
}

TEST_F(GameThreadTest, AWatchStepFirstLeavesALaterErrorsStepInTheScript) {
  // Order matters: errors is taken before watch, so once a watch step has come, a later errors
  // step remains and neither entry tracing nor a report address is set.
  env_["RECOMP_SCRIPT"] = "watch:harvolink.dll errors:401000";
  env_["RECOMP_TRACE"] = "1";
  // A flag that is given but false leaves the word at 0, just as a flag not given does.
  start_.add_on_flags = {false};
  g_words_to_read = {kAddOnFlag};
  run();
  ASSERT_TRUE(g_at_entry.reached);
  EXPECT_EQ(g_at_entry.trace_entries, 0);
  EXPECT_EQ(g_at_entry.error_report_address, std::nullopt);
  EXPECT_THAT(g_at_entry.watched, ElementsAre(Pair(0x11001010u, "HarvoMake")));
  EXPECT_THAT(g_at_entry.script_left, ElementsAre("errors:401000"));
  EXPECT_EQ(g_at_entry.trace_imports, 1);
  EXPECT_EQ(g_at_entry.trace_filter, std::nullopt);  // "1" traces everything
  EXPECT_EQ(g_at_entry.words.at(kAddOnFlag), 0u);
}

TEST_F(GameThreadTest, AnErrorsStepWithoutANumberOnlyCountsHits) {
  // Tracing of entries is on in each case; only the address depends on the number. The last case
  // has sixteen digits but a value that fits, so the value decides and not the length.
  struct Case {
    const char* step;
    std::optional<uint32_t> address;
  } cases[] = {{"errors:", std::nullopt},
               {"errors:xyz", std::nullopt},
               {"errors:100000000", std::nullopt},  // beyond 32 bits
               {"errors:+", std::nullopt},
               {"errors:00000000FFFFFFFF", 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    env_["RECOMP_SCRIPT"] = c.step;
    g_at_entry = {};
    run();
    EXPECT_EQ(g_at_entry.trace_entries, 1) << c.step;
    EXPECT_EQ(g_at_entry.error_report_address, c.address) << c.step;
  }
}

TEST_F(GameThreadTest, AMissingOrForeignModuleStopsTheRun) {
  // KOSVELT.DLL is last in the description, so the run stops even when the other five files are
  // there.
  std::filesystem::remove(folder_ / "KOSVELT.DLL");
  EXPECT_FATAL(run_game(start_), "KOSVELT.DLL is missing from " + folder_.path());
  // The file has the right first two bytes but ends before any header, so finding the signature
  // alone is not enough.
  PeBuilder::write_file(folder_ / "kosvelt.dll", {'M', 'Z'});
  EXPECT_FATAL(run_game(start_), "a game file isn't a 32-bit Windows program");
  EXPECT_FALSE(g_at_entry.reached);
  // No library entry ran either: a bad module stops the start before guest code is called.
  EXPECT_TRUE(g_entry_calls.empty());
}

// The image-data step sees every module laid out, the executable first; an
// executable without an entry point stops the run before anything is called.
TEST_F(GameThreadTest, TheImageDataStepSeesEveryModuleAndAnExecutableWithoutAnEntryStops) {
  std::vector<std::pair<std::string, uint32_t>> seen;
  // Called during run_game with the modules at their final bases; it stores into the local list
  // above, which outlives the call.
  description_.resolve_image_data = [&](GuestContext&, std::span<const ModuleImage> modules) {
    for (const ModuleImage& m : modules) seen.emplace_back(m.name, m.image.base);
  };
  // Like module_builder but without set_entry, and written over the executable from SetUp.
  PeBuilder b(kBases[kExe], false);
  b.add_bytes(std::vector<uint8_t>(0x40, 0xC3));
  PeBuilder::write_file(folder_ / "game.EXE", b.build());
  EXPECT_FATAL(run_game(start_), "the game's executable has no entry point");
  // The list is complete although the run stopped, so the missing entry point is noticed only
  // after this step.
  ASSERT_EQ(seen.size(), description_.modules.size());
  EXPECT_EQ(seen.front(), std::make_pair(std::string("game.exe"), kBases[kExe]));
  EXPECT_EQ(seen.back(), std::make_pair(std::string("kosvelt.dll"), kBases[kKosvelt]));
  EXPECT_FALSE(g_at_entry.reached);
}

TEST_F(GameThreadTest, AGameModuleWithoutTheImportedExportGetsAResolvedSlot) {
  // The executable imports from kernel32 under a module name of the game's:
  // nothing the game's modules export, so the slot is what the runtime has.
  description_.modules[4].file_name = "kernel32.dll";
  std::filesystem::rename(folder_ / "kostrab.dll", folder_ / "KERNEL32.DLL");
  run();
  ASSERT_TRUE(g_at_entry.reached);
  // Stops the test here if slots are lacking, since the lines below index into the lists.
  ASSERT_GE(g_at_entry.slot_names.size(), 2u);
  EXPECT_EQ(g_at_entry.slot_names[0], "kernel32.dll!GetCurrentThreadId");
  EXPECT_TRUE(g_at_entry.slot_has_function[0]);
}

}  // namespace
