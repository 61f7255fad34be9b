// The program's entry: hands this game's description to the runtime.
#include <cstdio>
#include <string>

#include "description.h"
#include "sys/fatal.h"
#include "sys/platform.h"

int main(int argc, char** argv) {
  const recomp::GameDescription& d = game::description();
  recomp::install_panic_hook(std::string(d.name));
  std::printf("%.*s runtime %.*s: %zu translated functions\n", int(d.name.size()), d.name.data(),
              int(d.runtime_version.size()), d.runtime_version.data(), d.translated_functions.size());
  std::fprintf(stderr, "this build can't start the game yet: its start-up sequence isn't part of it\n");
  (void)argc;
  (void)argv;
  recomp::sys::exit_process(1);
}
