/*
 * Calls emulated kernel32 functions the way a guest program would and checks the returned value,
 * the guest memory and the host state they leave. The fixture fills the host's module list,
 * executable name and command line before a test; its helpers resolve a function by name, plant it
 * as an import and call it with the stdcall convention. Strings go in and results come out through
 * one scratch buffer in guest memory. The environment and process exit are reached through
 * process-wide hooks, so a test that sets one relies on the teardown to clear it. The text for a
 * failed start is tested by calling the host functions directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "guest_test.h"
#include "temp_folder.h"
#include "host/heap.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// The tests tell modules apart by the base address that comes back, so the three bases must
// differ. kModulesBuffer is the scratch address for names going in and for records and paths
// coming out.
constexpr uint32_t kExeBase = 0x400000, kKovraBase = 0x16000000, kCrtBase = 0x12000000;
constexpr uint32_t kKovraEntry = 0x16001000, kCrtEntry = 0x12001000;
constexpr uint32_t kModulesBuffer = 0x30000000;

// Thrown by the exit hook to carry the exit code out of a call that must not return, so the test
// itself can go on.
struct ProcessExit {
  int code;
};

// Gives a test a host with one executable and two libraries, of which kovra.dll still has its
// entry to run and msvcrt.dll does not.
class Kernel32ModulesTest : public testkit::GuestTest {
 protected:
  void SetUp() override {
    // The order matters: a test reaches kovra.dll as modules[1]. The last flag is entry_done,
    // which decides whether LoadLibraryA still calls the module's entry.
    host().modules.push_back({"morvanteth.exe", {}, kExeBase, 0x401000, true});
    // An export is a name, an address and an ordinal. The second one has no name, so
    // GetProcAddress can reach it by ordinal 6 alone.
    host().modules.push_back({"kovra.dll",
                              {{"KovraInit", 0x16002000, 5}, {std::nullopt, 0x16002100, 6}, {"KovraDraw", 0x16002200, 7}},
                              kKovraBase,
                              kKovraEntry,
                              false});
    host().modules.push_back({"msvcrt.dll", {}, kCrtBase, kCrtEntry, true});  // its entry ran at start
    // The executable name is in lower case while the command line starts with a capital, so an
    // expected text shows which of the two it was built from.
    host().executable_name = "morvanteth.exe";
    host().command_line = "Morvanteth.exe -english -3dfx";
  }
  void TearDown() override {
    // The hooks live outside the fixture. One left set would still answer in the next test, and
    // the exit hook would throw there.
    sys::hooks().get_env = nullptr;
    sys::hooks().exit_process = nullptr;
  }

  // The guest address of an import of the named kernel32 function.
  uint32_t import(std::string_view name) {
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. An unknown name is therefore reported and the call goes on.
    GuestFn fn = resolve_import("kernel32.dll", name);
    EXPECT_NE(fn, nullptr) << name;
    return plant_import(name, fn);
  }
  // The call helpers look up and plant the import anew for a call. Under stdcall the callee
  // removes its arguments, so the helper chosen must match the function's argument count exactly.
  uint32_t call0(std::string_view name) { return call<Stdcall, uint32_t()>(import(name)); }
  uint32_t call1(std::string_view name, uint32_t a) { return call<Stdcall, uint32_t(uint32_t)>(import(name), a); }
  uint32_t call2(std::string_view name, uint32_t a, uint32_t b) {
    return call<Stdcall, uint32_t(uint32_t, uint32_t)>(import(name), a, b);
  }
  uint32_t call3(std::string_view name, uint32_t a, uint32_t b, uint32_t c) {
    return call<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(import(name), a, b, c);
  }
  // nullopt means the variable is not set, which differs from a variable set to empty text. The
  // lambda keeps its own copy of the value, so it stays valid after this returns.
  void set_command_env(std::optional<std::string> value) {
    sys::hooks().get_env = [value](const std::string& name) -> std::optional<std::string> {
      if (name == "RECOMP_COMMAND") return value;
      // Other names read as not set, which keeps the results independent of the environment the
      // tests run in.
      return std::nullopt;
    };
  }
};

// ---- modules ----

TEST_F(Kernel32ModulesTest, LoadLibraryFindsALoadedModuleByAnyFormOfItsNameAndRunsItsEntryOnce) {
  // A library entry takes three 4-byte arguments under stdcall, hence 12 bytes to remove; the 1 it
  // returns reports success.
  testkit::Fake& entry = fake(kKovraEntry).pops(12).returns(1);
  // The four forms differ in letter case, in having a path, in the slash used and in having the
  // extension at all. They must all lead to the same module.
  for (const char* name : {"Kovra.DLL", "c:\\game\\kovra.dll", "KOVRA", "C:/GAME/Kovra.dll"}) {
    plant_cstr(kModulesBuffer, name);
    EXPECT_EQ(call1("LoadLibraryA", kModulesBuffer), kKovraBase) << name;
  }
  // Four loads but one entry call: the first load sets entry_done and the later ones see it. This
  // is an ASSERT because the lines below read the last recorded call, which needs one to exist.
  ASSERT_EQ(entry.count(), 1u);
  EXPECT_EQ(entry.last().return_address, 0u);
  EXPECT_EQ(entry.last().arg(1), kKovraBase);
  EXPECT_EQ(entry.last().arg(2), 1u);  // DLL_PROCESS_ATTACH
  EXPECT_EQ(entry.last().arg(3), 0u);
  EXPECT_TRUE(host().modules[1].entry_done);
}

TEST_F(Kernel32ModulesTest, LoadLibraryRunsNoEntryTwiceAndLoadsNothingNew) {
  // The fake is there to be counted. SetUp marks this module's entry as done, so a load must find
  // the module and leave the entry alone.
  testkit::Fake& crt_entry = fake(kCrtEntry).pops(12);
  // A value other than 0 shows a change in either direction: the lookup that succeeds and the one
  // that fails both have to leave 5 in place.
  host().last_error = 5;
  plant_cstr(kModulesBuffer, "MSVCRT.DLL");
  EXPECT_EQ(call1("LoadLibraryA", kModulesBuffer), kCrtBase);
  EXPECT_EQ(crt_entry.count(), 0u);
  plant_cstr(kModulesBuffer, "KOSVELT.DLL");
  EXPECT_EQ(call1("LoadLibraryA", kModulesBuffer), 0u);
  // The unknown library must not be added to the list as a side effect of looking for it.
  EXPECT_EQ(host().modules.size(), 3u);
  EXPECT_EQ(host().last_error, 5u);
}

TEST_F(Kernel32ModulesTest, GetModuleHandleFindsModulesWithoutRunningTheirEntries) {
  // kovra.dll still has entry_done false here, so a lookup that went through the loading path
  // would show up as a count of 1.
  testkit::Fake& entry = fake(kKovraEntry).pops(12);
  // A null name asks for the executable's own base.
  EXPECT_EQ(call1("GetModuleHandleA", 0), kExeBase);
  plant_cstr(kModulesBuffer, "KOVRA.DLL");
  EXPECT_EQ(call1("GetModuleHandleA", kModulesBuffer), kKovraBase);
  plant_cstr(kModulesBuffer, "user32.dll");
  EXPECT_EQ(call1("GetModuleHandleA", kModulesBuffer), 0u);
  EXPECT_EQ(entry.count(), 0u);
  host().modules.clear();  // nothing loaded yet: no executable to name
  EXPECT_EQ(call1("GetModuleHandleA", 0), 0u);
}

TEST_F(Kernel32ModulesTest, GetModuleFileNameWritesTheGamePathAndTruncatesAsWindowsDoes) {
  // The full path has 22 characters and needs 23 bytes with its zero. When it fits, the result is
  // its length and the last error stays 0. When it does not, the result is the buffer size and the
  // last error 122: size 22 keeps 21 characters and the zero, and returns 22.
  struct Case {
    uint32_t module, size;
    const char* text;  // null: nothing written
    uint32_t result, last_error;
  } cases[] = {
      {0, 260, "C:\\GAME\\morvanteth.exe", 22, 0},
      {kKovraBase, 260, "C:\\GAME\\kovra.dll", 17, 0},
      {0x12345678, 260, "C:\\GAME\\morvanteth.exe", 22, 0},  // no such module: the executable
      {0, 23, "C:\\GAME\\morvanteth.exe", 22, 0},            // just fits with its zero
      {0, 22, "C:\\GAME\\morvanteth.ex", 22, 122},           // one short: cut, still terminated
      {0, 1, "", 1, 122},
      {0, 0, nullptr, 0, 122},
  };
  for (const Case& c : cases) {
    // The marker bytes make writes visible. The 64 bytes cover the longest path, its zero and the
    // byte checked behind it, and a new fill removes the previous row's text.
    guest_fill(ctx, kModulesBuffer, 0xEE, 64);
    host().last_error = 0;
    EXPECT_EQ(call3("GetModuleFileNameA", c.module, kModulesBuffer, c.size), c.result) << c.size;
    EXPECT_EQ(host().last_error, c.last_error) << c.size;
    if (c.text) {
      EXPECT_EQ(read_guest_cstr(ctx, kModulesBuffer), c.text) << c.size;
      // With size 22 the zero is at offset 21, so this looks at offset 22, the first byte past the
      // buffer the function was given.
      EXPECT_EQ(ctx.read8(kModulesBuffer + std::strlen(c.text) + 1), 0xEE) << "nothing beyond the zero";
    } else {
      EXPECT_EQ(ctx.read8(kModulesBuffer), 0xEE) << "an empty buffer stays untouched";
    }
  }
}

TEST_F(Kernel32ModulesTest, GetProcAddressByOrdinalOrExactName) {
  // Stays 7 to the end of the test: neither lookups that succeed nor those that fail may touch the
  // last error.
  host().last_error = 7;
  plant_cstr(kModulesBuffer, "KovraInit");
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, kModulesBuffer), 0x16002000u);
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 5), 0x16002000u);
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 6), 0x16002100u);  // an export without a name
  // Export names are compared with their case, unlike the module names that LoadLibraryA accepts.
  plant_cstr(kModulesBuffer, "kovrainit");
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, kModulesBuffer), 0u);
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 99), 0u);
  // Up to 0xFFFF the argument is an ordinal, from 0x10000 on a name's address.
  plant_cstr(0xFFFF, "KovraInit");
  // The name stands in memory at this very address, so a lookup that took the argument for a
  // pointer would find KovraInit. The 0 shows it was taken as ordinal 65535, which no export has.
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 0xFFFF), 0u);
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 0x10000), 0u);  // "ovraInit"
  // With the name now starting at 0x10000, the argument that just failed has to succeed, which
  // proves it is read as an address.
  plant_cstr(0x10000, "KovraInit");
  EXPECT_EQ(call2("GetProcAddress", kKovraBase, 0x10000), 0x16002000u);
  plant_cstr(kModulesBuffer, "KovraInit");
  // The base belongs to no module in the host's list, so even a name that kovra.dll exports gives
  // 0.
  EXPECT_EQ(call2("GetProcAddress", 0x77000000, kModulesBuffer), 0u);  // an emulated system library
  EXPECT_EQ(host().last_error, 7u);
}

// ---- command line and environment ----

TEST_F(Kernel32ModulesTest, TheCommandLineIsTheBuiltOneInBothFormsAndMadeOnce) {
  set_command_env(std::nullopt);
  const uint32_t a = call0("GetCommandLineA");
  const uint32_t w = call0("GetCommandLineW");
  EXPECT_EQ(read_guest_cstr(ctx, a), "Morvanteth.exe -english -3dfx");
  EXPECT_EQ(read_guest_wstr(ctx, w), "Morvanteth.exe -english -3dfx");
  set_command_env("Other.exe");  // read on the first request only
  // The same address must come back, as a guest may keep the pointer from its first call.
  EXPECT_EQ(call0("GetCommandLineA"), a);
  EXPECT_EQ(read_guest_cstr(ctx, a), "Morvanteth.exe -english -3dfx");

  const uint32_t env = call0("GetEnvironmentStrings");
  EXPECT_NE(env, 0u);
  EXPECT_EQ(call0("GetEnvironmentStringsW"), env);
  // Four zero bytes read as an empty block in both forms, as two zero bytes or as two zero units,
  // which is why one block can serve both functions.
  EXPECT_EQ(ctx.read32(env), 0u);
}

TEST_F(Kernel32ModulesTest, WhicheverIsAskedFirstMakesTheCommandLine) {
  set_command_env(std::nullopt);
  for (const char* first : {"GetCommandLineW", "GetEnvironmentStrings", "GetCommandLineA"}) {
    // Setting the three addresses to 0 puts the host back to the state before a first request, so
    // each function in turn is the one that has to build all three.
    host().command_line_a = host().command_line_w = host().environment_block = 0;
    const uint32_t got = call0(first);
    EXPECT_NE(got, 0u) << first;
    EXPECT_EQ(read_guest_cstr(ctx, host().command_line_a), "Morvanteth.exe -english -3dfx") << first;
    EXPECT_EQ(read_guest_wstr(ctx, host().command_line_w), "Morvanteth.exe -english -3dfx") << first;
    // The result must be the address kept for the function that was asked, not merely some address
    // that was built.
    EXPECT_EQ(got, std::string_view(first) == "GetCommandLineW"         ? host().command_line_w
                   : std::string_view(first) == "GetEnvironmentStrings" ? host().environment_block
                                                                        : host().command_line_a)
        << first;
  }
}

TEST_F(Kernel32ModulesTest, RecompCommandReplacesTheCommandLineWhenItIsText) {
  // The variable is UTF-8. The two bytes C3 9C are one character, U+00DC, which becomes the single
  // byte DC in the byte form and one unit in the wide form.
  set_command_env("Game.exe -german \xC3\x9C");  // ends in Ü
  call0("GetEnvironmentStrings");                 // the first request of any of the four reads it
  // Taking the variable away again shows that the later calls use what the first request stored.
  set_command_env(std::nullopt);
  const uint32_t a = call0("GetCommandLineA");
  EXPECT_EQ(read_guest_bytes_until_nul(ctx, a, 64), "Game.exe -german \xDC");
  const uint32_t w = call0("GetCommandLineW");
  // "Game.exe -german " has 17 characters, so the last letter is unit 17, at byte offset 34, and
  // the terminating zero is unit 18.
  EXPECT_EQ(ctx.read16(w + 2 * 17), 0x00DC);
  EXPECT_EQ(ctx.read16(w + 2 * 18), 0);
}

TEST_F(Kernel32ModulesTest, ACommandVariableThatIsNotTextIsPassedOver) {
  // The byte FF cannot occur in UTF-8, so the whole value is dropped, including the readable part
  // before it, and the built command line is used.
  set_command_env("Game.exe \xFF");
  EXPECT_EQ(read_guest_cstr(ctx, call0("GetCommandLineA")), "Morvanteth.exe -english -3dfx");
}

TEST_F(Kernel32ModulesTest, AnEmptyCommandVariableIsNoCommandLineGiven) {
  set_command_env("");
  EXPECT_EQ(read_guest_cstr(ctx, call0("GetCommandLineA")), "Morvanteth.exe -english -3dfx");
}

TEST_F(Kernel32ModulesTest, GetStartupInfoFillsOnlyTheRecord) {
  // The record takes 68 bytes; the 4 marker bytes behind it show a write that runs past its end.
  guest_fill(ctx, kModulesBuffer, 0xEE, 72);
  EXPECT_EQ(call1("GetStartupInfoA", kModulesBuffer), 0u);
  // The first field holds the record's own size, and the rest must be zero.
  EXPECT_EQ(ctx.read32(kModulesBuffer), 68u);
  // ASSERT stops at the first wrong byte instead of reporting up to 64 of them.
  for (uint32_t i = 4; i < 68; ++i) ASSERT_EQ(ctx.read8(kModulesBuffer + i), 0) << i;
  EXPECT_EQ(ctx.read8(kModulesBuffer + 68), 0xEE);
}

// ---- process and synchronisation ----

TEST_F(Kernel32ModulesTest, CreateMutexHidesAnExistingMutexButCreateEventLeavesTheLastError) {
  host().last_error = 183;  // ERROR_ALREADY_EXISTS
  // Programs commonly look for 183 after CreateMutex to find out whether another copy is running.
  // Clearing the error tells the guest that it is the first.
  EXPECT_EQ(call3("CreateMutexA", 0, 1, kModulesBuffer), 0x104u);
  EXPECT_EQ(host().last_error, 0u);
  host().last_error = 183;
  // The outer parentheses keep the comma between the template arguments from splitting the macro's
  // arguments. The call is written out because the helpers stop at three arguments.
  EXPECT_EQ((call<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(import("CreateEventA"), 0, 1, 0, 0)),
            0x108u);
  EXPECT_EQ(host().last_error, 183u);
}

TEST_F(Kernel32ModulesTest, ExitProcessAndTerminateProcessPrintTheCodeAndEndWithIt) {
  // The hook stands in for the end of the process. Throwing keeps it from returning into the guest
  // call, so the test runner survives.
  sys::hooks().exit_process = [](int code) { throw ProcessExit{code}; };
  struct Case {
    const char* function;
    const char* line;
  } cases[] = {{"ExitProcess", "the game exited with code 4294967295\n"},
               {"TerminateProcess", "the game ended itself with code 4294967295\n"}};
  for (const Case& c : cases) {
    // The import is planted before the capture starts, so the captured text is compared with what
    // the call itself prints.
    const uint32_t slot = import(c.function);
    testkit::CapturedOutput out;
    int code = 0;
    try {
      // ExitProcess takes the code alone, while TerminateProcess takes a process handle first. The
      // handle 0xFFFFFFFF is the one GetCurrentProcess returns.
      if (std::string_view(c.function) == "ExitProcess") call_guest<Stdcall, void(uint32_t)>(ctx, slot, 0xFFFFFFFFu);
      else call_guest<Stdcall, void(uint32_t, uint32_t)>(ctx, slot, 0xFFFFFFFFu, 0xFFFFFFFFu);
      ADD_FAILURE() << c.function << " returned";
    } catch (const ProcessExit& e) {
      code = e.code;
    }
    EXPECT_EQ(out.text(), c.line);
    // The hook receives a signed int, so this code arrives as -1. The cast turns it back into
    // 4294967295, the number in the printed line.
    EXPECT_EQ(static_cast<uint32_t>(code), 0xFFFFFFFFu) << c.function;
  }
}

// The message of a start that failed names the files looked for, at most
// eight, and each data folder the game folder lacks once.
TEST_F(Kernel32ModulesTest, AFailedStartNamesTheMissingFilesAndFolders) {
  testkit::TempFolder game;
  // Maps is the one folder that exists, so a file looked for in it must be listed without its
  // folder being reported as lacking.
  std::filesystem::create_directory(std::filesystem::path(game.path()) / "Maps");
  host().game_folder = game.path();
  host().game_name = "Morvanteth";
  // Nothing has been noted yet, so the text says so instead of printing an empty list.
  EXPECT_THAT(failed_start_text(host(), 3), testing::HasSubstr("Every file it looked for was there"));

  const std::string root = game.path() + "/";
  // Exactly eight entries, which is the limit, so all are printed and no "more" line follows. The
  // path above the root, the refused one and the file at the top level name no folder inside the
  // game folder.
  for (const auto& [guest, host_path] : std::vector<std::pair<std::string, std::string>>{
           {"SETS\\A.SET", root + "Sets/A.SET"},
           {"SETS\\B.SET", root + "Sets/B.SET"},  // the same folder again
           {"MAPS\\M.MAP", root + "Maps/M.MAP"},   // a folder that is there
           {"..\\X.DAT", root + "../X.DAT"},
           {"NOWHERE.DAT", ""},                   // a path the folder view refused
           {"FONTS\\F.FNT", root + "Fonts/F.FNT"},
           {"TOP.DAT", root + "TOP.DAT"},
           {"SOUND\\S.WAV", root + "Sound/S.WAV"},
       })
    note_file_not_found(host(), guest, host_path);
  std::string text = failed_start_text(host(), 3);
  EXPECT_THAT(text, testing::StartsWith("Morvanteth's own start failed: the game ended with code 3 "));
  EXPECT_THAT(text, testing::HasSubstr("  SETS\\A.SET\n  SETS\\B.SET\n  MAPS\\M.MAP\n"));
  // Folders appear in the order they were first needed and in the spelling of the host path: Sets,
  // not the guest's SETS.
  EXPECT_THAT(text, testing::HasSubstr("  SOUND\\S.WAV\n\nThe game folder, " + game.path() +
                                           ", has no folder Sets, Fonts, Sound: it holds"));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr(" more\n")));

  // If this repeat were stored, the line below would count 2 more instead of 1.
  note_file_not_found(host(), "SETS\\A.SET", root + "Sets/A.SET");  // noted once
  note_file_not_found(host(), "NINTH.DAT", root + "NINTH.DAT");
  text = failed_start_text(host(), 3);
  EXPECT_THAT(text, testing::HasSubstr("  SOUND\\S.WAV\n  and 1 more\n"));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("NINTH")));

  // The list is replaced directly. A file at the top level needs no folder, so the text ends after
  // naming the game folder.
  host().files_not_found = {{"TOP.DAT", root + "TOP.DAT"}};
  EXPECT_THAT(failed_start_text(host(), 3), testing::EndsWith("\nThe game folder is " + game.path() + "."));
}

TEST_F(Kernel32ModulesTest, FunctionsThatOnlyAnswerTakeTheirArgumentsAndAnswer) {
  // A row gives the argument count and the fixed answer. The counts matter as much as the answers,
  // since a stdcall function that removes the wrong number of arguments shifts the guest's stack.
  struct Case {
    const char* name;
    int args;
    uint32_t result;
  } cases[] = {
      {"FreeLibrary", 1, 1},
      {"DisableThreadLibraryCalls", 1, 1},
      {"FreeEnvironmentStringsA", 1, 1},
      {"FreeEnvironmentStringsW", 1, 1},
      {"SetEnvironmentVariableA", 2, 1},
      {"GetCurrentProcess", 0, 0xFFFFFFFF},
      {"GetCurrentThread", 0, 0xFFFFFFFE},
      {"GetCurrentProcessId", 0, 1},
      {"GetCurrentThreadId", 0, 1},
      {"SetPriorityClass", 2, 1},
      {"SetThreadPriority", 2, 1},
      {"SetErrorMode", 1, 0},
      {"SetUnhandledExceptionFilter", 1, 0},
      {"SetConsoleCtrlHandler", 2, 1},
      {"InitializeCriticalSection", 1, 0},
      {"DeleteCriticalSection", 1, 0},
      {"EnterCriticalSection", 1, 0},
      {"LeaveCriticalSection", 1, 0},
      {"ReleaseMutex", 1, 1},
      {"SetEvent", 1, 1},
      {"WaitForSingleObject", 2, 0},
  };
  for (const Case& c : cases) {
    // A function that forgot to set its result would hand back this marker instead of the 0 that
    // several rows expect.
    ctx.eax = 0x5A5A5A5A;
    uint32_t result = 0;
    switch (c.args) {  // the call checks that exactly these arguments are removed
      case 0: result = call0(c.name); break;
      case 1: result = call1(c.name, 0x104); break;
      // For WaitForSingleObject these are a handle and a wait without limit; the answer 0 must
      // come at once.
      case 2: result = call2(c.name, 0x104, 0xFFFFFFFF); break;
    }
    EXPECT_EQ(result, c.result) << c.name;
  }
}

}  // namespace
