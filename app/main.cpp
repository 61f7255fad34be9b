// The program's entry: hands this game's description to the runtime.
#include "description.h"
#include "start/runtime_main.h"
#include "sys/platform.h"

int main(int argc, char** argv) {
  recomp::runtime_main(game::description(), recomp::command_line_arguments(argc, argv));
  // Threads of the game (timers, workers) may still run: end without
  // running static destructors under them.
  recomp::sys::exit_process(0);
}
