// The launcher on the synthetic game's folder, as a person starts it: the
// real window, no test script. Its first frame shows the page (the game
// files' status computed before it); the test prints how long after the
// start that was, from the program's own line and as the test saw it.
#include <gtest/gtest.h>

#include <string>

#include "sys/platform.h"
#include "synthetic_game.h"
#include "temp_folder.h"
#include "window_check.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace game::synthetic {
namespace {

TEST(SyntheticLauncher, TheFirstFrameShowsThePage) {
#ifdef _WIN32
  GTEST_SKIP() << "the launcher's start is measured in the native build";
#else
  if (const auto why = recomp::testkit::why_no_window([](const char* n) { return recomp::sys::get_env(n); }))
    GTEST_SKIP() << *why;
  const std::optional<std::string> program = recomp::sys::program_file();
  ASSERT_TRUE(program);
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const uint64_t spawned = recomp::sys::monotonic_ns();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 2);
    close(out[0]);
    // As a person starts it: the launcher, not a scripted run. Its settings
    // file goes to the test's folder.
    unsetenv("RECOMP_HEADLESS");
    unsetenv("RECOMP_SCRIPT");
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
    const std::string game = folder / "game";
    execl(program->c_str(), program->c_str(), "--run-game", game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* err = fdopen(out[0], "r");
  std::string output, shown;
  double seen_ms = 0;
  char line[4096];
  while (shown.empty() && std::fgets(line, sizeof line, err)) {
    output += line;
    const std::string_view text = line;
    if (text.starts_with("launcher page shown")) {
      shown = line;
      seen_ms = static_cast<double>(recomp::sys::monotonic_ns() - spawned) / 1e6;
    }
    // The game's own start: the launcher has gone without a page.
    if (text.starts_with("image data: ") && text.find(" entries found") != text.npos) break;
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(err);
  if (shown.empty() && output.find("no window") != std::string::npos) GTEST_SKIP() << "no window opened:\n" << output;
  ASSERT_FALSE(shown.empty()) << output;
  // The page's status counted the copy's image data before its first frame.
  EXPECT_NE(output.find("image data: "), std::string::npos) << output;
  std::printf("%s(the test saw the line %.0f ms after starting the program)\n", shown.c_str(), seen_ms);
#endif
}

}  // namespace
}  // namespace game::synthetic
