// The runtime's questions to the player, drawn over the game's last picture.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cpu/guest_context.h"
#include "host/host_state.h"
#include "video/dialog.h"
#include "video/png.h"
#include "video/video.h"
#include "sys/platform.h"

namespace recomp {

namespace {

// Lays out, draws and runs a two-button question on a 640 x 480 canvas. ask_question picks the
// route: the interactive dialog when there is a video state and no script is running, otherwise
// the script's answer, with a picture of the question when there is video. Both routes compute one
// QuestionLayout, so drawing and hit testing share the same rectangles, and pass it to
// draw_question; under OpenGL the caller then lays that drawing over the game's picture and swaps.
// While the dialog runs, dialog_event changes a DialogInput until it holds an answer, and input
// that belongs to the game is kept aside and replayed after the question closes.
constexpr float kScreenWidth = 640, kScreenHeight = 480;
// About 60 frames a second; used only when vsync isn't there to pace the loop.
constexpr uint64_t kDialogFrameNs = 16'667'000;

// SDL keycodes the dialog answers to.
constexpr uint32_t kKeyReturn = 13, kKeyEscape = 27, kKeySpace = 32, kKeyTab = 9;
// SDL gives keys without a character their scancode with bit 30 set: Right is 0x40000000 plus
// scancode 79 (0x4F).
constexpr uint32_t kKeyRight = 0x4000004F, kKeyLeft = 0x40000050, kKeyDown = 0x40000051, kKeyUp = 0x40000052;
constexpr uint32_t kKeyKeypadEnter = 0x40000058;
// SDL gamepad buttons.
constexpr uint8_t kPadSouth = 0, kPadEast = 1, kPadStart = 6;
constexpr uint8_t kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14;
constexpr int kAxisCount = 6;

// Without a question font each role falls back to the debug font. The fixed heights in
// question_layout and draw_question (16 for the title, 8 for a label) belong to these fallbacks
// and must change with them.
DialogFont title_font(const QuestionFont* font) { return font ? DialogFont::of(font->title) : DialogFont::debug(2); }
DialogFont text_font(const QuestionFont* font) { return font ? DialogFont::of(font->text) : DialogFont::debug(1); }
DialogFont button_font(const QuestionFont* font) { return font ? DialogFont::of(font->button) : DialogFont::debug(1); }

// Without any gap between lines; question_layout adds 3 for a text line and 8 for a button.
int32_t font_height(const GameFont& font) {
  const FontMetrics m = font_metrics(font);
  return m.ascent + m.descent;
}

// Uses the renderer's current draw colour, so callers set it first. The far edges are one pixel
// in, to stay inside the rectangle: x 90 and width 460 put the right line at 549.
void outline(VideoState& video, const QuestionRect& r) {
  SdlFunctions& f = video.sdl;
  const float right = r.x + r.width - 1, bottom = r.y + r.height - 1;
  f.SDL_RenderLine(video.renderer, r.x, r.y, right, r.y);
  f.SDL_RenderLine(video.renderer, r.x, bottom, right, bottom);
  f.SDL_RenderLine(video.renderer, r.x, r.y, r.x, bottom);
  f.SDL_RenderLine(video.renderer, right, r.y, right, bottom);
}

// Leaves its own colour set on the renderer, so an outline after it needs its colour set again.
// The alpha counts only while blending is on, which draw_question sees to before its first fill.
void fill(VideoState& video, const QuestionRect& r, Rgb c, uint8_t alpha) {
  video.sdl.SDL_SetRenderDrawColor(video.renderer, c.r, c.g, c.b, alpha);
  const sdl3::FRect rect{r.x, r.y, r.width, r.height};
  video.sdl.SDL_RenderFillRect(video.renderer, &rect);
}

// The question font's frame picture as a texture of the 2D renderer; none
// without a renderer to make it on, so that the plain panel is drawn.
sdl3::Texture* make_frame_texture(VideoState& video, const QuestionFont* font) {
  if (!font || !font->has_frame() || !video.renderer) return nullptr;
  SdlFunctions& f = video.sdl;
  sdl3::Texture* t =
      f.SDL_CreateTexture(video.renderer, sdl3::kPixelArgb8888, sdl3::kTextureStatic, font->frame_width, font->frame_height);
  // The caller goes on without the texture: draw_question then fills a plain panel in the same
  // rectangle.
  if (!t) return nullptr;
  // The pitch is in bytes, four to an ARGB pixel, with no padding between rows.
  f.SDL_UpdateTexture(t, nullptr, font->frame.data(), font->frame_width * 4);
  f.SDL_SetTextureBlendMode(t, sdl3::kBlendBlend);
  return t;
}

// As for the cursor calls below: a window state with no SDL functions behind
// it (the event handling allows one) has nothing to destroy the texture with.
void release_frame_texture(VideoState& video, sdl3::Texture* t) {
  if (t && video.sdl.SDL_DestroyTexture) video.sdl.SDL_DestroyTexture(t);
}

// The game's next picture replaces the question.
void forget_last_picture(VideoState& video) {
  video.last_source = PictureSource::none;
  video.last_count = 0;
}

// What the dialog keeps while it runs.
struct DialogInput {
  // The highlighted button, 0 or 1. It starts on the second answer, the same one that Escape
  // gives.
  int selected = 1;
  // A release found here belongs to the dialog; one that isn't began before the question opened
  // and goes to `held`.
  std::vector<uint32_t> keys;       // pressed during the dialog
  uint32_t mouse_buttons = 0;       // pressed during the dialog
  uint64_t pad_buttons = 0;         // pressed during the dialog
  // Set while the stick is pushed over, so that one push is taken once.
  bool stick_latch = false;
  int press_target = -1;            // the button a left press began on
  // Releases of presses made before the dialog, and gamepad removals, in the order they came.
  std::vector<InputEvent> held;     // for the game, afterwards
  // Only the latest position of each axis, as the ones before it no longer matter to the game.
  std::optional<InputEvent> axes[kAxisCount];
  std::optional<int> answer;        // 0: answer 1, 1: answer 2
};

int over_button(const QuestionLayout& layout, float x, float y) {
  if (layout.buttons[0].contains(x, y)) return 0;
  if (layout.buttons[1].contains(x, y)) return 1;
  return -1;
}

// One event of the dialog.
void dialog_event(GuestContext& ctx, VideoState& video, const QuestionLayout& layout, DialogInput& in,
                  const InputEvent& e) {
  switch (e.kind) {
    case InputEventKind::quit:
      sys::exit_process(0);
    case InputEventKind::key_down: {
      // A held arrow key would otherwise flip the selection back and forth. A key held since
      // before the question isn't noted by its repeats either, so its release still reaches the
      // game.
      if (e.repeat) break;
      // These work during a question too. They aren't noted in `keys`, so their release is held
      // for the game's handler like that of an earlier press.
      if (e.keycode == kKeyF10 || e.keycode == kKeyF11) {
        handle_sdl_event(ctx, e);
        break;
      }
      // Noted once only, because the release erases a single entry.
      if (std::find(in.keys.begin(), in.keys.end(), e.keycode) == in.keys.end()) in.keys.push_back(e.keycode);
      if (e.keycode == kKeyTab || e.keycode == kKeyUp || e.keycode == kKeyDown) in.selected = 1 - in.selected;
      if (e.keycode == kKeyRight) in.selected = 1;
      if (e.keycode == kKeyLeft) in.selected = 0;
      break;
    }
    case InputEventKind::key_up: {
      auto it = std::find(in.keys.begin(), in.keys.end(), e.keycode);
      // The press came before the dialog, so the game must get the release or it would take the
      // key as still down.
      if (it == in.keys.end()) {
        in.held.push_back(e);
        break;
      }
      in.keys.erase(it);
      // Answers come on release, not on press: the whole keystroke stays in the dialog, and a
      // Return already down when the question opened can't answer it.
      if (e.keycode == kKeyReturn || e.keycode == kKeySpace || e.keycode == kKeyKeypadEnter) in.answer = in.selected;
      if (e.keycode == kKeyEscape) in.answer = 1;
      break;
    }
    case InputEventKind::mouse_motion: {
      const int over = over_button(layout, e.x, e.y);
      // Off both buttons the selection stays where it was.
      if (over >= 0) in.selected = over;
      break;
    }
    case InputEventKind::mouse_button_down: {
      // The mask has a bit for buttons 0 to 31 only (a wider shift is
      // undefined); a higher button is never noted, so its release is the
      // game's.
      if (e.button < 32) in.mouse_buttons |= 1u << e.button;
      if (e.button == 1) {
        // A press outside both buttons stores -1, so its release can't answer.
        in.press_target = over_button(layout, e.x, e.y);
        if (in.press_target >= 0) in.selected = in.press_target;
      }
      break;
    }
    case InputEventKind::mouse_button_up: {
      const uint32_t bit = e.button < 32 ? 1u << e.button : 0;
      if (!(in.mouse_buttons & bit)) {
        in.held.push_back(e);
        break;
      }
      in.mouse_buttons &= ~bit;
      if (e.button == 1) {
        // The release must be over the button the press began on. Pressing on button 0, sliding to
        // button 1 and letting go answers nothing.
        if (in.press_target >= 0 && over_button(layout, e.x, e.y) == in.press_target)
          in.answer = in.press_target;
        else
          in.press_target = -1;
      }
      break;
    }
    case InputEventKind::gamepad_axis: {
      if (e.gamepad_axis == 0) {
        const float value = static_cast<float>(e.axis_value) / 32767.0f;
        // Two thresholds keep a stick resting near one of them from selecting again and again:
        // 16384 / 32767 is just over 0.5 and selects, and the next selection needs a value under
        // 0.3 (9830 or less) in between.
        if (!in.stick_latch && std::fabs(value) >= 0.5f) {
          in.stick_latch = true;
          in.selected = value >= 0 ? 1 : 0;
        } else if (in.stick_latch && std::fabs(value) < 0.3f) {
          in.stick_latch = false;
        }
      }
      if (e.gamepad_axis < kAxisCount) in.axes[e.gamepad_axis] = e;
      break;
    }
    case InputEventKind::gamepad_button_down: {
      // As for the mouse: a bit for buttons 0 to 63 only.
      if (e.gamepad_button < 64) in.pad_buttons |= uint64_t{1} << e.gamepad_button;
      if (e.gamepad_button == kPadUp || e.gamepad_button == kPadDown) in.selected = 1 - in.selected;
      if (e.gamepad_button == kPadLeft) in.selected = 0;
      if (e.gamepad_button == kPadRight) in.selected = 1;
      break;
    }
    case InputEventKind::gamepad_button_up: {
      const uint64_t bit = e.gamepad_button < 64 ? uint64_t{1} << e.gamepad_button : 0;
      if (!(in.pad_buttons & bit)) {
        in.held.push_back(e);
        break;
      }
      in.pad_buttons &= ~bit;
      // On release, as for the keys; East and Start give the second answer whatever is selected.
      if (e.gamepad_button == kPadSouth) in.answer = in.selected;
      if (e.gamepad_button == kPadEast || e.gamepad_button == kPadStart) in.answer = 1;
      break;
    }
    case InputEventKind::gamepad_added:
      // Opened at once, not held: SDL sends button events only for opened gamepads, so a pad
      // plugged in now can answer this question.
      video_open_gamepad(video, e.joystick_id);
      break;
    case InputEventKind::gamepad_removed:
      in.held.push_back(e);
      break;
    default:
      break;
  }
}

}  // namespace

// Greedy wrapping: any run of whitespace, line breaks included, counts as one space. A word wider
// than `width` gets a line of its own, uncut, and blank text gives no lines.
std::vector<std::string> wrap_text(const DialogFont& font, const std::string& text, float width) {
  std::vector<std::string> words;
  size_t i = 0;
  // The casts matter: isspace is undefined for negative values, which bytes above 127 are where
  // char is signed.
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Whitespace at the end of the text leaves `end` equal to `i`, and no empty word is added.
    if (end > i) words.emplace_back(text, i, end - i);
    i = end;
  }
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    if (lines.empty()) {
      lines.push_back(word);
      continue;
    }
    const std::string joined = lines.back() + " " + word;
    // The joined line is measured whole, with its space; one exactly `width` wide still fits.
    if (text_width(font, joined) > width)
      lines.push_back(word);
    else
      lines.back() = joined;
  }
  return lines;
}

// Two layouts. With a frame picture, the frame is centred and its text area holds the lines with
// the buttons stacked below; otherwise a panel 460 wide grows with the text and has the buttons
// side by side. Positions are mostly floored to whole pixels.
QuestionLayout question_layout(const std::string& title, const std::string& text, const QuestionFont* font) {
  QuestionLayout layout;
  const DialogFont tf = title_font(font), xf = text_font(font);
  const float title_width = text_width(tf, title);
  layout.title.text = title;

  if (font && font->has_frame()) {
    const auto q = static_cast<float>(font->frame_width), r = static_cast<float>(font->frame_height);
    const auto u = static_cast<float>(font->text_x), v = static_cast<float>(font->text_y);
    const auto w = static_cast<float>(font->text_width), x_height = static_cast<float>(font->text_height);
    const float x0 = std::floor((kScreenWidth - q) / 2), y0 = std::floor((kScreenHeight - r) / 2);
    // Six pixels free on each side, the same inset the buttons get below.
    const std::vector<std::string> lines = wrap_text(xf, text, w - 12);
    const auto count = static_cast<float>(lines.size());
    const auto a = static_cast<float>(font_height(font->text) + 3);
    const auto h = static_cast<float>(font_height(font->button) + 8);
    // Centres lines, a gap of 10 and two buttons in the text area. With a height of 200, three
    // lines of 15 and buttons of 24, the block is 103 and starts 48 down (48.5 floored). Text too
    // tall for the area starts at its top and runs past the bottom.
    const float j = std::max(0.0f, (x_height - (2 * h + count * a + 10)) / 2);
    const float first_y = y0 + v + std::floor(j);
    for (size_t k = 0; k < lines.size(); ++k) {
      const float lw = text_width(xf, lines[k]);
      layout.lines.push_back({lines[k], std::floor(x0 + u + w / 2 - lw / 2), first_y + static_cast<float>(k) * a});
    }
    layout.title.x = std::floor(x0 + u + w / 2 - title_width / 2);
    // title_centre is the height of the title's middle within the frame, so half the font's height
    // is taken off.
    layout.title.y = y0 + static_cast<float>(font->title_centre) - std::floor(static_cast<float>(font_height(font->title)) / 2);
    layout.panel = {x0, y0, q, r};
    const float below = first_y + count * a;
    // The second button starts exactly where the first ends.
    layout.buttons[0] = {x0 + u + 6, below + 10, w - 12, h};
    layout.buttons[1] = {x0 + u + 6, below + 10 + h, w - 12, h};
    layout.skinned = true;
    return layout;
  }

  const float a = font ? static_cast<float>(font_height(font->text) + 3) : 12.0f;
  const float b = font ? static_cast<float>(font_height(font->title)) : 16.0f;
  const std::vector<std::string> lines = wrap_text(xf, text, 420);
  const auto count = static_cast<float>(lines.size());
  // The 112 is four gaps of 20 (above and below the title, below the text, below the buttons) and
  // the 32 of a button. Two lines without a font give 24 + 16 + 112 = 152, so the panel starts at
  // 164, and the buttons run from 264 to 296, 20 above its end at 316. A change to any gap below
  // must be made here too.
  const float e = count * a + b + 112;
  const float g = std::floor((kScreenHeight - e) / 2);
  layout.panel = {90, g, 460, e};
  layout.title.y = g + 20;
  // Centred on the screen, but never left of the text's margin: a title wider than 420 starts at
  // 110 and runs on to the right.
  layout.title.x = std::max(std::floor(320 - title_width / 2), 110.0f);
  for (size_t k = 0; k < lines.size(); ++k)
    layout.lines.push_back({lines[k], 110, g + 20 + b + 20 + static_cast<float>(k) * a});
  const float p = g + 20 + b + 20 + count * a + 20;
  layout.buttons[0] = {140, p, 160, 32};
  layout.buttons[1] = {340, p, 160, 32};
  return layout;
}

void draw_question(VideoState& video, const QuestionLayout& layout, const std::string& answer1,
                   const std::string& answer2, int selected, const QuestionFont* font, sdl3::Texture* frame_texture) {
  SdlFunctions& f = video.sdl;
  const sdl3::FRect screen{0, 0, kScreenWidth, kScreenHeight};
  if (video.kind == RendererKind::sdl_renderer) {
    f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    f.SDL_RenderClear(video.renderer);
    // Before the game's first picture there is none to draw under the question.
    if (video.frame_texture) f.SDL_RenderTexture(video.renderer, video.frame_texture, nullptr, &screen);
  } else {
    // Under OpenGL the game's picture isn't drawn here. The renderer starts fully transparent and
    // holds only the overlay that gl_draw_picture puts over that picture.
    f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 0);
    f.SDL_RenderClear(video.renderer);
  }
  // Needed by the translucent fills that follow; without it the dimming would be solid black.
  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendBlend);
  fill(video, {0, 0, kScreenWidth, kScreenHeight}, {0, 0, 0}, 150);

  // A skinned layout whose texture couldn't be made gets the plain panel here, at the frame's
  // place and size.
  if (layout.skinned && frame_texture) {
    const sdl3::FRect panel{layout.panel.x, layout.panel.y, layout.panel.width, layout.panel.height};
    f.SDL_RenderTexture(video.renderer, frame_texture, nullptr, &panel);
  } else {
    fill(video, layout.panel, {20, 24, 32}, 235);
    f.SDL_SetRenderDrawColor(video.renderer, 150, 160, 180, 255);
    outline(video, layout.panel);
  }

  draw_dialog_text(video, title_font(font), layout.title.x, layout.title.y, layout.title.text,
                   font ? font->title.first_colour : Rgb{255, 220, 120});
  for (const QuestionLine& line : layout.lines)
    draw_dialog_text(video, text_font(font), line.x, line.y, line.text, font ? font->text.first_colour : Rgb{230, 230, 230});

  const DialogFont bf = button_font(font);
  const float label_height = font ? static_cast<float>(font_height(font->button)) : 8.0f;
  for (int i = 0; i < 2; ++i) {
    const QuestionRect& button = layout.buttons[i];
    const std::string& label = i == 0 ? answer1 : answer2;
    const bool highlighted = i == selected;
    Rgb colour;
    if (!font) {
      fill(video, button, highlighted ? Rgb{230, 180, 70} : Rgb{60, 66, 82}, 255);
      colour = highlighted ? Rgb{20, 20, 20} : Rgb{230, 230, 230};
    } else {
      // On a skinned layout the buttons get no fill or outline, and the label's colour alone shows
      // the selection.
      if (!layout.skinned) {
        fill(video, button, highlighted ? Rgb{88, 94, 112} : Rgb{44, 48, 60}, 255);
        if (highlighted) {
          f.SDL_SetRenderDrawColor(video.renderer, 200, 196, 200, 255);
          outline(video, button);
        }
      }
      colour = highlighted ? font->selected_colour : font->button.first_colour;
    }
    // A label wider than its button gives a negative offset and sticks out equally on both sides.
    const float x = std::floor(button.x + (button.width - text_width(bf, label)) / 2);
    const float y = std::floor(button.y + (button.height - label_height) / 2);
    draw_dialog_text(video, bf, x, y, label, colour);
  }
  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendNone);
  // Under OpenGL the caller composes and swaps instead.
  if (video.kind == RendererKind::sdl_renderer) f.SDL_RenderPresent(video.renderer);
}

// True means answer1. With a script running, or no video, this doesn't wait for input:
// script_answer decides, and the question is printed with the answer's text.
bool ask_question(GuestContext& ctx, const std::string& title, const std::string& text, const std::string& answer1,
                  const std::string& answer2) {
  HostState& host = *ctx.host;
  if (host.video && !host.script_running) return question_dialog(ctx, title, text, answer1, answer2);
  const bool answer = host.script_answer;
  std::printf("question: %s %s\n", title.c_str(), (answer ? answer1 : answer2).c_str());
  std::fflush(stdout);
  if (host.video) save_question_picture(ctx, title, text, answer1, answer2);
  return answer;
}

bool question_dialog(GuestContext& ctx, const std::string& title, const std::string& text,
                     const std::string& answer1, const std::string& answer2) {
  HostState& host = *ctx.host;
  const std::shared_ptr<QuestionFont> font = host.question_font;  // kept for the whole dialog
  // A reference of its own keeps the state alive to the end, even if handling an event lets go of
  // the host's.
  const std::shared_ptr<VideoState> held_video = host.video;
  VideoState& video = *held_video;
  SdlFunctions& f = video.sdl;
  const QuestionLayout layout = question_layout(title, text, font.get());
  sdl3::Texture* frame_texture = make_frame_texture(video, font.get());

  // A window the runtime opened has every one of these (each was looked up
  // when it opened); a window state with no SDL window or function behind
  // it, as the event handling also allows, has no cursor to give back.
  if (video.window && f.SDL_SetWindowRelativeMouseMode) f.SDL_SetWindowRelativeMouseMode(video.window, false);
  if (f.SDL_ShowCursor) f.SDL_ShowCursor();
  video.input.relative_mouse = false;

  DialogInput in;
  while (!in.answer) {
    InputEvent e;
    // Polling stops at the answer: what the player does after it is meant for
    // the game, and left queued it reaches the game through its own pump,
    // where the closed question would have swallowed the presses.
    while (!in.answer && poll_screen_event(video, e)) dialog_event(ctx, video, layout, in, e);
    if (in.answer) break;
    draw_question(video, layout, answer1, answer2, in.selected, font.get(), frame_texture);
    if (video.kind == RendererKind::opengl) {
      // A default GlPicture has kind `last`, so the game's last picture is drawn again under the
      // overlay on every pass.
      gl_draw_picture(video, GlPicture{}, true);
      f.SDL_GL_SwapWindow(video.window);
    }
    // Without vsync nothing else would hold the loop back, and it would spin at full speed.
    if (!video.vsync) sys::sleep_ns(kDialogFrameNs);
  }

  if (f.SDL_HideCursor) f.SDL_HideCursor();
  release_frame_texture(video, frame_texture);
  forget_last_picture(video);
  // Only now, with the question closed, does the game get what was held: first the releases and
  // removals in order, then the final axis positions.
  for (const InputEvent& e : in.held) handle_sdl_event(ctx, e);
  for (const auto& axis : in.axes)
    if (axis) handle_sdl_event(ctx, *axis);
  return *in.answer == 0;
}

// Draws a single frame, with the second answer highlighted as when the dialog opens, and takes no
// input. The frame is shown with either renderer, but only OpenGL goes on to write the file.
void save_question_picture(GuestContext& ctx, const std::string& title, const std::string& text,
                           const std::string& answer1, const std::string& answer2) {
  HostState& host = *ctx.host;
  if (!host.video) return;
  VideoState& video = *host.video;
  const QuestionFont* font = host.question_font.get();
  sdl3::Texture* frame_texture = make_frame_texture(video, font);
  const QuestionLayout layout = question_layout(title, text, font);
  draw_question(video, layout, answer1, answer2, 1, font, frame_texture);
  if (video.kind == RendererKind::opengl) {
    gl_draw_picture(video, GlPicture{}, true);
    video.sdl.SDL_GL_SwapWindow(video.window);
  }
  release_frame_texture(video, frame_texture);
  forget_last_picture(video);
  // The window is read back where OpenGL draws it; the processor's window
  // gives no picture.
  if (video.kind != RendererKind::opengl) return;
  const std::optional<RgbPicture> picture = read_window_pixels(video);
  if (!picture) return;
  // "saved" only for a picture written: told after a failed write (which
  // write_png has reported) it would report a failure as success.
  if (write_png(host.script_out_dir + "/question.png", static_cast<uint32_t>(picture->width),
                static_cast<uint32_t>(picture->height), picture->pixels))
    std::printf("question saved as question.png\n");
}

}  // namespace recomp
