// The executable's C start-up, run at its entry point: the C runtime's and
// the system's functions are recording stand-ins behind import words, as the
// user's copy binds them.
#include <string>
#include <vector>

#include "exe/entry/game_main.h"
#include "exe/shell/crt_entries.h"
#include "exe/entry/executable_start.h"
#include "guest_test.h"
#include "exe/module.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kInitializerTables = 0x06000000u;   // the two initializer tables
constexpr uint32_t kWords = 0x06001000u;    // the import words
constexpr uint32_t kStartFakes = 0x06002000u;    // what the words reach
constexpr uint32_t kStartCommandLine = 0x06003000u;     // the command line

class ExecutableStartTest : public recomp::testkit::GuestTest {
 protected:
  ExecutableStartTest() {
    StartImageData& image = start_image_data();
    image = {};
    image.c_initializers_begin = kInitializerTables;
    image.c_initializers_end = kInitializerTables + 8;
    image.cpp_initializers_begin = kInitializerTables + 0x10;
    image.cpp_initializers_end = kInitializerTables + 0x1c;
    // [0, c], then [cpp1, 0, cpp2]: empty words are left out.
    plant_dwords(kInitializerTables, {0, kStartFakes + 0x100});
    plant_dwords(kInitializerTables + 0x10, {kStartFakes + 0x110, 0, kStartFakes + 0x120});
    for (uint32_t i = 0; i < 3; ++i)
      fake(kStartFakes + 0x100 + 0x10 * i).does([this, i](GuestContext&) { order.push_back("initializer " + std::to_string(i)); });

    uint32_t* slots[] = {&image.set_app_type_slot, &image.initterm_slot,      &image.getmainargs_slot,
                         &image.command_line_slot, &image.exit_slot,          &image.startup_info_slot,
                         &image.module_handle_slot};
    for (uint32_t i = 0; i < std::size(slots); ++i) {
      *slots[i] = kWords + 4 * i;
      plant32(kWords + 4 * i, kStartFakes + 0x10 * i);
    }
    fake(kStartFakes + 0x00).does([this](GuestContext& c) { order.push_back("app type " + std::to_string(c.read32(c.esp + 4))); });
    // _initterm runs the table's routines, skipping empty words.
    fake(kStartFakes + 0x10).does([this](GuestContext& c) {
      // On entry esp points at the return address, so the first argument is at esp + 4. The end
      // address is exclusive: 0 to 8 covers two words.
      const uint32_t begin = c.read32(c.esp + 4), end = c.read32(c.esp + 8);
      order.push_back("initializers " + std::to_string(begin - kInitializerTables));
      for (uint32_t p = begin; p < end; p += 4)
        if (c.read32(p) != 0) recomp::call_guest<recomp::Cdecl, void()>(c, c.read32(p));
    });
    // __getmainargs(&argc, &argv, &envp, 0, &start-up record): four words
    // side by side, zeroed.
    fake(kStartFakes + 0x20).returns(0).does([this](GuestContext& c) {
      const uint32_t words = c.read32(c.esp + 4);
      const bool laid_out = c.read32(c.esp + 8) == words + 4 && c.read32(c.esp + 12) == words + 8 &&
                            c.read32(c.esp + 16) == 0 && c.read32(c.esp + 20) == words + 12;
      order.push_back(std::string("arguments") + (laid_out ? "" : " (not laid out)") +
                      (zeroed(c, words, 16) ? "" : " (not zeroed)"));
    });
    fake(kStartFakes + 0x30).returns(kStartCommandLine).does([this](GuestContext&) { order.push_back("command line"); });
    fake(kStartFakes + 0x40).does([this](GuestContext& c) { order.push_back("exit " + std::to_string(c.read32(c.esp + 4))); });
    fake(kStartFakes + 0x50).pops(4).does([this](GuestContext& c) {
      const uint32_t info = c.read32(c.esp + 4);
      // This check must come before the writes below. A dirty record adds an entry, which also
      // breaks the count of 12 that the other tests rely on.
      if (!zeroed(c, info, 68)) order.push_back("start-up record not zeroed");
      c.write32(info, 68);
      // The show word is 3 in every run, so the flags alone decide whether it counts: flags 0 give
      // the game 10, flags 1 give it 3.
      c.write32(info + 44, startup_flags);
      c.write16(info + 48, 3);  // SW_MAXIMIZE
      order.push_back("start-up record");
    });
    fake(kStartFakes + 0x60).returns(kModuleBase).pops(4).does([this](GuestContext& c) {
      order.push_back("module handle " + std::to_string(c.read32(c.esp + 4)));
    });
    stand_in(GameWinMain, [this](GuestContext& c, uint32_t instance, uint32_t previous, uint32_t line, int32_t show) {
      order.push_back("main " + std::to_string(instance) + " " + std::to_string(previous) + " [" +
                      recomp::read_guest_cstr(c, line) + "] " + std::to_string(show));
      return 1;
    });
  }
  // The image data is shared state that outlives the fixture, so it is emptied for the next test.
  ~ExecutableStartTest() override { start_image_data() = {}; }

  static bool zeroed(GuestContext& c, uint32_t at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
      if (c.read8(at + i) != 0) return false;
    return true;
  }

  std::vector<std::string> order;
  uint32_t startup_flags = 0;
};

TEST_F(ExecutableStartTest, RunsTheInitializersThenTheGameThenExits) {
  plant_cstr(kStartCommandLine, "Morvanteth.exe -english -3dfx");
  ExecutableStart(ctx);
  const std::vector<std::string> expected = {
      "app type 2",       "initializers 0", "initializer 0",    "arguments",
      "initializers 16",  "initializer 1",  "initializer 2",    "command line",
      "start-up record",  "module handle 0",
      "main 4194304 0 [-english -3dfx] 10",  // no show state in the record: the default
      "exit 1"};
  EXPECT_EQ(order, expected);
}

TEST_F(ExecutableStartTest, GivesTheGameTheCommandLineAfterTheProgramsName) {
  // A quoted name ends at its closing quote even with no blank after it, and an unclosed quote
  // takes in the whole line.
  struct Row {
    const char* line;
    const char* after;
  } rows[] = {
      {"Morvanteth.exe -english", "-english"},
      {"\"C:\\GAME\\Morvan teth.exe\"  -german -3dfx", "-german -3dfx"},
      {"\"C:\\GAME\\Morvanteth.exe\"-english", "-english"},
      {"\"an unclosed quote -english", ""},
      {"Morvanteth.exe", ""},
      {"Morvanteth.exe \t ", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    order.clear();
    plant_cstr(kStartCommandLine, row.line);
    ExecutableStart(ctx);
    // A full run leaves 12 entries, and entry 10 is the game's call, just before the exit. The
    // assertion stops the test before a short list is indexed.
    ASSERT_EQ(order.size(), 12u) << row.line;
    EXPECT_EQ(order[10], "main 4194304 0 [" + std::string(row.after) + "] 10") << row.line;
  }
}

TEST_F(ExecutableStartTest, TakesTheShowStateTheRecordGives) {
  plant_cstr(kStartCommandLine, "Morvanteth.exe");
  startup_flags = 1;  // STARTF_USESHOWWINDOW
  ExecutableStart(ctx);
  ASSERT_EQ(order.size(), 12u);
  EXPECT_EQ(order[10], "main 4194304 0 [] 3");
}

TEST_F(ExecutableStartTest, IsServedAtTheEntryPoint) {
  plant_cstr(kStartCommandLine, "Morvanteth.exe");
  // The call goes through the guest address, so this covers the binding as well as the routine.
  BindExecutableStart(ctx, 0x4af000u);
  call<recomp::Cdecl, void()>(0x4af000u);
  EXPECT_EQ(order.back(), "exit 1");
}

}  // namespace
}  // namespace game::exe::test
