// PLACEHOLDER: replaced by the game thread.
#include "loader/game_thread.h"
#include "sys/fatal.h"
namespace recomp {
void run_game(const GameThreadStart&) { fatal("the game thread isn't built yet"); }
}  // namespace recomp
