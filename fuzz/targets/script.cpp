// Test scripts: the text of RECOMP_SCRIPT read into steps and every step
// run against a guest without a window. Pictures go only into the script's
// output folder.
#include <filesystem>

#include "fuzz_target.h"
#include "guest_test.h"
#include "host/host_state.h"
#include "host/script.h"
#include "sys/platform.h"
#include "temp_folder.h"

namespace recomp::fuzz {
namespace {

// Thrown where the process would otherwise exit, so a script that ends the run unwinds to the
// catch below and the fuzzer lives on for the next input.
struct RunEnded {};

struct Guest : testkit::GuestTest {
  void TestBody() override {}
  using testkit::GuestTest::ctx;
  using testkit::GuestTest::host;
};

}  // namespace

std::vector<std::string> seeds() {
  return {"wait:10 move:320,240 click:10,20 key:13 type:hello stick:0.5,-1 peek:400000 poke:500000,12345678 "
          "expect:500000=12345678 shot:first changed:first,0.5 trigger:lt pad:east f9 audio fps profile hits:10 "
          "answer:no launcher:x window:w shot:../escape shot:a/b unknown quit",
          "  \n\t stats\nshot:\nexpect:zz=1\nchanged:none\nwait:-5\nclick:,\n"};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp;
  using namespace recomp::fuzz;
  namespace fs = std::filesystem;
  testkit::TempFolder temp;
  // One level below the temporary folder, so a picture written to "../escape" still lands where
  // the closing check looks.
  const fs::path out = fs::path(temp.path()) / "out";
  fs::create_directories(out);
  const std::string text(as_text(data, size));
  sys::hooks().get_env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "RECOMP_SCRIPT") return text;
    if (name == "RECOMP_OUT") return out.string();
    if (name == "RECOMP_HEADLESS") return "1";
    return std::nullopt;
  };
  sys::hooks().exit_process = [](int) { throw RunEnded{}; };
  {
    // Built after the hooks, which hold the script text, and destroyed by the inner block before
    // they are cleared.
    Guest guest;
    guest.host().script = script_open();
    ScriptState& script = *guest.host().script;
    script.out_dir = out.string();
    try {
      // Waits are skipped: every step runs.
      while (!script.pending.empty()) {
        script.wait_until_ns = 0;
        script_step(guest.ctx);
      }
    } catch (const RunEnded&) {
    }
  }
  // The environment hook refers to text and out, locals of this call, so it must not outlive them.
  sys::hooks() = {};
  // The slash matters: "out/a" passes, while a sibling such as "outer" or "escape" fails.
  for (const std::string& entry : everything_below(temp.path()))
    FUZZ_CHECK(entry == "out" || entry.starts_with("out/"));
  return 0;
}
