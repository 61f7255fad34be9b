// The fix table of this game.
#include "mods.h"

namespace recomp::mods {

const std::vector<GameFix>& game_fixes() {
  static const std::vector<GameFix> fixes{
      {kOpenFileRead, german_fallback, "german_fallback"},
      {kGameMenuCommand, give_up_question, "give_up_question"},
      {kLimitFrameRate, frame_limiter_hook, "frame_limiter_hook"},
      {kGetMissionName, mission_override, "mission_override"},
  };
  return fixes;
}

void add_game_fixes(std::vector<TranslatedFunction>& functions) { enter_game_fixes(functions, game_fixes()); }

}  // namespace recomp::mods
