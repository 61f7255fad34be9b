// The runtime's own dialogs: its questions to the player, asked inside the
// game window over the game's last picture, and its error box. Every error
// box is also printed to standard error, so a run without a window still
// says what went wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/bitmap_font.h"

namespace recomp {

struct GuestContext;
struct VideoState;
namespace sdl3 {
struct Texture;
}

// ---- error box (runtime core) ----

// Shows an error box titled `title`; returns when it is closed. Headless and
// test-script runs, and runs without SDL, get only the standard-error copy.
void show_message_box(const std::string& title, const std::string& text);

// The text as the box shows it on a display `display_width` pixels wide
// (nothing: not known, taken as 800): every line longer than fits in three
// quarters of that width is broken at blanks, a word longer than a line
// after a "/" or "\" in it, else where it must. The system's box is as
// wide as its longest line, and would otherwise reach past the screen.
std::string message_box_text(const std::string& text, std::optional<int> display_width);

// Replaces how boxes are shown (tests install a recorder). Null restores
// the standard form.
using MessageBoxSink = void (*)(const std::string& title, const std::string& text);
void set_message_box_sink(MessageBoxSink sink);

// ---- questions ----

// The game's fonts and frame picture for the runtime's questions, installed
// by the game fixes (HostState::question_font).
struct QuestionFont {
  GameFont title, text, button;
  // The frame picture, width x height pixels 0xAARRGGBB in row order; none
  // when empty.
  std::vector<uint32_t> frame;
  int32_t frame_width = 0, frame_height = 0;
  // Where the text goes inside the frame picture, and the title's centre.
  int32_t text_x = 0, text_y = 0, text_width = 0, text_height = 0;
  int32_t title_centre = 0;
  Rgb selected_colour;  // the label of the selected button

  // A picture with fewer pixels than its size says is none: made into a
  // texture it would be read past its end.
  bool has_frame() const {
    return frame_width > 0 && frame_height > 0 && frame.size() >= size_t(frame_width) * size_t(frame_height);
  }
};

struct QuestionRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct QuestionLine {
  std::string text;
  float x = 0, y = 0;
};

// Where everything of a question goes, in 640 x 480 screen pixels.
struct QuestionLayout {
  std::vector<QuestionLine> lines;
  QuestionLine title;
  QuestionRect panel;
  QuestionRect buttons[2];  // buttons[0] gives answer 1
  bool skinned = false;     // the panel is the frame picture
};

// The words of the text in lines no wider than `width` in the font (a single
// wider word stays on a line of its own).
std::vector<std::string> wrap_text(const DialogFont& font, const std::string& text, float width);

QuestionLayout question_layout(const std::string& title, const std::string& text, const QuestionFont* font);

// Draws the question on the 2D renderer; `selected` is 0 or 1. On the
// SDL-renderer path it is presented.
void draw_question(VideoState& video, const QuestionLayout& layout, const std::string& answer1,
                   const std::string& answer2, int selected, const QuestionFont* font, sdl3::Texture* frame_texture);

// True for answer 1. In the window while no test script runs; otherwise the
// script's answer at once, printed as "question: " with the title and the
// answer (and, with a window, its picture saved as question.png).
bool ask_question(GuestContext& ctx, const std::string& title, const std::string& text, const std::string& answer1,
                  const std::string& answer2);
// The interactive dialog; needs the window.
bool question_dialog(GuestContext& ctx, const std::string& title, const std::string& text,
                     const std::string& answer1, const std::string& answer2);
// Draws the question once and writes the window's picture for the test script.
void save_question_picture(GuestContext& ctx, const std::string& title, const std::string& text,
                           const std::string& answer1, const std::string& answer2);

}  // namespace recomp
