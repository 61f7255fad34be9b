// In-game command 9 gives the mission up at once; this fix asks first.
#include <algorithm>

#include "game_font/game_font.h"
#include "video/dialog.h"
#include "mods.h"

namespace recomp::mods {

namespace {

constexpr uint32_t kGiveUpCommand = 9;

const GiveUpTexts kEnglish{
    "Give up?",
    "Do you really want to give up? All your units will be lost, and so will the mission.",
    "Give up",
    "Keep playing",
};
const GiveUpTexts kGerman{
    "Aufgeben?",
    "Willst du die Mission wirklich aufgeben? Alle deine Einheiten gehen verloren, und die Mission ist verloren.",
    "Aufgeben",
    "Weiterspielen",
};

}  // namespace

const GiveUpTexts& give_up_texts(const std::string& command_line) {
  std::string lower = command_line;
  // Only A to Z are folded, whatever the locale, so "-German" and "-GERMAN" both match and bytes
  // above 127 stay as they are.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower.find("-german") != std::string::npos ? kGerman : kEnglish;
}

void give_up_question(GuestContext& ctx) {
  const uint32_t command = ctx.arg(1);
  // Any other command, or a switched-off option, goes to the game's routine unasked.
  if (command != kGiveUpCommand || !mod_enabled(ctx, "give_up")) return call_replaced(ctx, kGameMenuCommand);

  const GiveUpTexts& texts = give_up_texts(game_command_line(ctx));
  // Comes before the question so that its style is in place when the dialog is first shown.
  load_game_fonts(ctx);
  if (ask_question(ctx, texts.title, texts.text, texts.give_up, texts.keep_playing))
    return call_replaced(ctx, kGameMenuCommand);
  // The game's routine is not run here; its caller just gets 0 as the result.
  answer_call(ctx, 0);  // the mission goes on
}

}  // namespace recomp::mods
