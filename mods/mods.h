// The game fixes of this game: each stands in for one function of the
// executable, entered under that function's guest address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixes/game_fix.h"

namespace recomp::mods {

// Guest addresses of the replaced game functions.
inline constexpr uint32_t kOpenFileRead = 0x4389e0;     // (handle out, path) -> 1
inline constexpr uint32_t kGameMenuCommand = 0x453900;  // (command) -> result
inline constexpr uint32_t kLimitFrameRate = 0x47f2e0;   // (first rate, second rate) -> tick
inline constexpr uint32_t kGetMissionName = 0x45c200;   // (number, name buffer) -> result

// The fixes, in the order above.
const std::vector<GameFix>& game_fixes();
// Enters the fixes into the game's list of translated functions.
void add_game_fixes(std::vector<TranslatedFunction>& functions);

// ---- the fixes ----

// German text files: the English file in place of a missing German one, and
// a German ".lcl" file completed with the entries only the English one has.
void german_fallback(GuestContext& ctx);
// Asks before in-game command 9 gives the mission up (option "give_up").
void give_up_question(GuestContext& ctx);
// The frame limiter: the game's own, or paced by the runtime at the game's
// rate or at 60 frames a second (option "frame_limiter", F9 cycles).
void frame_limiter_hook(GuestContext& ctx);
// The mission named by "--mission=" in place of the one the game picks.
void mission_override(GuestContext& ctx);

// ---- give-up question ----

struct GiveUpTexts {
  const char* title;
  const char* text;
  const char* give_up;
  const char* keep_playing;
};
// The German texts when the command line holds "-german" in any case.
const GiveUpTexts& give_up_texts(const std::string& command_line);

// ---- frame limiter ----

// Guest words of the game's frame limiter.
inline constexpr uint32_t kLimiterFirstRate = 0x522edc;
inline constexpr uint32_t kLimiterSecondRate = 0x522ee0;
inline constexpr uint32_t kLimiterThisTick = 0x522ee4;
inline constexpr uint32_t kLimiterLastTick = 0x522ee8;
inline constexpr uint32_t kLimiterFrameWaited = 0x522eec;
inline constexpr uint32_t kLimiterWaited = 0x522ef0;

// ---- mission override ----

// A mission's name as "--mission=" takes it: letters, digits and "_", 1 to
// 12 of them.
bool valid_mission_name(std::string_view name);
// The mission argument from the runtime's arguments (after the program's
// own path) and then the words of RECOMP_COMMAND: the last "mission=" word
// (with any dashes in front) counts. An invalid name is reported on standard
// error and ignored.
std::optional<std::string> find_mission_arg(const std::vector<std::string>& program_arguments,
                                            const std::optional<std::string>& recomp_command);
// The run's mission argument, worked out on first use.
const std::optional<std::string>& mission_arg_once();
// The game's routine, then the mission (if any) over the name it wrote.
void override_mission_name(GuestContext& ctx, const std::optional<std::string>& mission);

}  // namespace recomp::mods
