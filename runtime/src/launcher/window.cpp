// The launcher's window, its skin and the drawing kit its screens are made of.
#include "launcher/window.h"


#include <algorithm>
#include <atomic>
#include <iterator>

#include "host/heap.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

// ---------------------------------------------------------------- colours

LauncherColour shade_darker(LauncherColour c, uint32_t n) {
  // Both operands are compared as 32-bit values before the subtraction, so a channel stops at 0
  // instead of wrapping: 10 darkened by 12 gives 0, and 100 gives 88.
  const auto down = [n](uint8_t channel) { return static_cast<uint8_t>(channel > n ? channel - n : 0); };
  return launcher_rgb(down(colour_red(c)), down(colour_green(c)), down(colour_blue(c)));
}

// The counterpart of shade_darker, stopping at 255: a channel of 250 lightened by 14 would be 264
// and becomes 255. Channels are treated separately, so a colour near white loses some of its tint.
LauncherColour shade_lighter(LauncherColour c, uint32_t n) {
  const auto up = [n](uint8_t channel) { return static_cast<uint8_t>(std::min<uint32_t>(channel + n, 255)); };
  return launcher_rgb(up(colour_red(c)), up(colour_green(c)), up(colour_blue(c)));
}

// ---------------------------------------------------------------- the skin

namespace {

// Spelled out instead of calling isspace, whose answer depends on the locale and which is
// undefined for negative char values, such as the bytes of non-ASCII text where char is signed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The result is a view into the same characters, so it is valid only as long as the text passed
// in. Text made only of blanks comes back empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six characters read as one hexadecimal number (a leading "+" allowed):
// red in bits 16-23, green 8-15, blue 0-7.
std::optional<LauncherColour> skin_colour(std::string_view value) {
  // The length is checked before the sign is removed, so "+0000F" counts as six characters and is
  // read from five digits, giving blue 15. At most six digits remain, so the number fits in 24
  // bits and the shifts below can't overflow.
  if (value.size() != 6) return std::nullopt;
  std::string_view digits = value;
  if (digits.front() == '+') digits.remove_prefix(1);
  uint32_t number = 0;
  for (char c : digits) {
    const int d = hex_digit(c);
    // One wrong character rejects the whole value, so a half-read colour never reaches the skin.
    if (d < 0) return std::nullopt;
    number = number << 4 | static_cast<uint32_t>(d);
  }
  // Each cast keeps the low eight bits of the shifted number: "1A2B3C" becomes red 0x1A, green
  // 0x2B and blue 0x3C.
  return launcher_rgb(static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
                      static_cast<uint8_t>(number));
}

// Only ASCII capitals are lowered, so "Metal" and "METAL" both match. An unknown or empty name
// isn't an error but means plain.
SkinStyle skin_style(std::string_view value) {
  std::string lower(value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "leather") return SkinStyle::leather;
  if (lower == "metal") return SkinStyle::metal;
  return SkinStyle::plain;
}

// Returns a pointer into the given skin, so the caller can write through it while that skin lives.
// Keys must match exactly, in lower case; null means the key names no colour.
LauncherColour* skin_field(LauncherSkin& skin, std::string_view key) {
  if (key == "background") return &skin.background;
  if (key == "panel") return &skin.panel;
  if (key == "selected") return &skin.selected;
  if (key == "border") return &skin.border;
  if (key == "text") return &skin.text;
  if (key == "value") return &skin.value;
  if (key == "good") return &skin.good;
  if (key == "bad") return &skin.bad;
  if (key == "dim") return &skin.dim;
  if (key == "warning") return &skin.warning;
  return nullptr;
}

// Set once, never freed: readers on any thread see nothing or the whole skin.
std::atomic<const LauncherSkin*> g_skin{nullptr};

}  // namespace

// Starts from the default skin and overwrites it with the "key=value" pieces found between
// semicolons. A piece that can't be used is skipped and the rest still count, so this always
// returns a complete skin. With "panel=#102030; style=Metal" the panel colour and the style change
// and everything else keeps its default. When a key comes twice, the later usable colour wins.
LauncherSkin launcher_skin(std::string_view text) {
  LauncherSkin skin;
  size_t start = 0;
  // The comparison includes the end so that the piece after the last semicolon is handled even
  // when it is empty. Since start becomes end + 1, it passes text.size() after that piece and the
  // loop ends.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    // Moved on before the check for "=", because the continue below would otherwise look at the
    // same piece forever.
    start = end + 1;
    // Only the first "=" splits the piece; further ones stay in the value.
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(piece.substr(0, equals));
    // Blanks go first and the "#" signs after them, so " #102030" is accepted. In "# 102030" the
    // blank behind the sign remains, which makes seven characters, and skin_colour refuses it.
    std::string_view value = trimmed(piece.substr(equals + 1));
    while (!value.empty() && value.front() == '#') value.remove_prefix(1);
    if (key == "style") {
      skin.style = skin_style(value);
    } else if (LauncherColour* field = skin_field(skin, key)) {
      // A colour that can't be read leaves the field as it was, be it the default or an earlier
      // piece's colour. The style differs: an unknown name sets it to plain even after an earlier
      // valid one.
      if (std::optional<LauncherColour> colour = skin_colour(value)) *field = *colour;
    }
  }
  return skin;
}

// The acquiring load pairs with the releasing exchange in set_current_skin, so a reader that sees
// the pointer also sees the filled-in skin behind it. Until a skin is set, callers get the shared
// defaults, whose first construction the language makes thread-safe.
const LauncherSkin& current_skin() {
  static const LauncherSkin defaults;
  const LauncherSkin* skin = g_skin.load(std::memory_order_acquire);
  return skin ? *skin : defaults;
}

// The first skin set stays; later calls change nothing. That lets current_skin hand out plain
// references without a lock, since the skin behind them is neither altered nor replaced while the
// launcher runs.
void set_current_skin(const LauncherSkin& skin) {
  if (g_skin.load(std::memory_order_acquire)) return;
  auto* copy = new LauncherSkin(skin);
  const LauncherSkin* expected = nullptr;
  // Two threads can both pass the check above, and the exchange lets just one of them publish its
  // copy. The loser's copy was never visible to a reader, so it can be deleted at once.
  if (!g_skin.compare_exchange_strong(expected, copy, std::memory_order_acq_rel)) delete copy;
}

// Frees the skin, so a reference obtained earlier from current_skin dangles afterwards. Call it
// only when no such reference is in use. Deleting null, when no skin was set, does nothing.
void reset_current_skin_for_tests() { delete g_skin.exchange(nullptr, std::memory_order_acq_rel); }

// ---------------------------------------------------------------- the window

std::string launcher_window_title(const GameDescription& description) {
  return std::string(description.name) + " - " + std::string(kLauncherEdition) + " - " +
         std::string(description.runtime_version) + " - Launcher";
}

// The largest whole multiple of 320 x 240 that fits the usable area, from 1 to 4, with 48 taken
// off the height first. For 1366 x 720 the width allows 4 and the height (720 - 48) / 240 = 2, so
// the scale is 2. An area too small even for one still gives 1, and an unknown or empty area gives
// 2.
int launcher_window_scale(std::optional<sdl3::Rect> usable) {
  if (!usable || usable->w <= 0 || usable->h <= 0) return 2;
  const int64_t across = usable->w / 320;
  const int64_t down = (int64_t{usable->h} - 48) / 240;
  return static_cast<int>(std::clamp<int64_t>(std::min(across, down), 1, 4));
}

// Loads SDL, opens the window and its renderer and binds the functions the screens draw with.
// Without the library, video, a window or a renderer there is no launcher and the result is empty.
// Failing gamepads, display bounds or icon are tolerated. A window returned from here is taken
// down by launcher_close.
std::optional<LauncherWindow> launcher_open(const GameDescription& description) {
  const SdlLibrary* sdl = load_sdl();
  if (!sdl) return std::nullopt;
  const auto init = sdl_function<bool (*)(uint32_t)>(sdl, "SDL_Init");
  if (!init(sdl3::kInitVideo)) return std::nullopt;
  // Started in a call of its own with the result ignored, so that a gamepad failure can't make the
  // video start count as failed.
  init(sdl3::kInitGamepad);  // the launcher works without gamepads

  const std::string title = launcher_window_title(description);
  const auto create_window =
      sdl_function<sdl3::Window* (*)(const char*, int, int, uint64_t)>(sdl, "SDL_CreateWindow");
  const auto primary_display = sdl_function<uint32_t (*)()>(sdl, "SDL_GetPrimaryDisplay");
  const auto usable_bounds = sdl_function<bool (*)(uint32_t, sdl3::Rect*)>(sdl, "SDL_GetDisplayUsableBounds");
  sdl3::Rect bounds{};
  // When the bounds can't be read the rectangle is not used at all, and launcher_window_scale
  // falls back to its fixed scale.
  const bool asked = usable_bounds(primary_display(), &bounds);
  const int scale = launcher_window_scale(asked ? std::optional<sdl3::Rect>(bounds) : std::nullopt);
  sdl3::Window* window = create_window(title.c_str(), 320 * scale, 240 * scale, sdl3::kWindowResizable);
  if (!window) return std::nullopt;

  sdl3::Surface* icon = nullptr;
  // The icon is taken only when it holds exactly 64 x 64 pixels of four bytes, 16384 in all. SDL
  // is told these dimensions and would read past the end of shorter data. With any other size the
  // window simply gets no icon from here.
  if (description.icon.size() == 64 * 64 * 4) {
    // A surface made this way borrows the pixels instead of copying them, so description.icon has
    // to stay alive until the surface is destroyed, which happens before this function returns.
    const auto surface_from =
        sdl_function<sdl3::Surface* (*)(int, int, uint32_t, void*, int)>(sdl, "SDL_CreateSurfaceFrom");
    const auto set_icon = sdl_function<bool (*)(sdl3::Window*, sdl3::Surface*)>(sdl, "SDL_SetWindowIcon");
    // SDL only reads the pixels: it copies them for the window.
    icon = surface_from(64, 64, sdl3::kPixelAbgr8888, const_cast<uint8_t*>(description.icon.data()), 64 * 4);
    if (icon) set_icon(window, icon);
  }

  const auto create_renderer =
      sdl_function<sdl3::Renderer* (*)(sdl3::Window*, const char*)>(sdl, "SDL_CreateRenderer");
  // A null name leaves the choice of the render driver to SDL.
  sdl3::Renderer* renderer = create_renderer(window, nullptr);
  if (!renderer) {
    // No launcher then; its window mustn't stay on the screen.
    if (icon) sdl_function<void (*)(sdl3::Surface*)>(sdl, "SDL_DestroySurface")(icon);
    sdl_function<void (*)(sdl3::Window*)>(sdl, "SDL_DestroyWindow")(window);
    return std::nullopt;
  }
  // From here on drawing is given in 320 x 240 units whatever the window's size. The letterbox
  // keeps the proportions: a 1000 x 480 window shows the canvas at 640 x 480 with 180 pixels left
  // over on each side.
  sdl_function<bool (*)(sdl3::Renderer*, int, int, int)>(sdl, "SDL_SetRenderLogicalPresentation")(
      renderer, 320, 240, sdl3::kLogicalLetterbox);

  LauncherWindow w;
// Each member of LauncherWindow bears the exact name of its SDL function, so one word gives the
// member, its type and the name to look up. Renaming a member would change the name that is looked
// up.
#define RECOMP_LAUNCHER_BIND(name) w.name = sdl_function<decltype(w.name)>(sdl, #name)
  RECOMP_LAUNCHER_BIND(SDL_SetRenderDrawColor);
  RECOMP_LAUNCHER_BIND(SDL_RenderClear);
  RECOMP_LAUNCHER_BIND(SDL_RenderFillRect);
  RECOMP_LAUNCHER_BIND(SDL_RenderRect);
  RECOMP_LAUNCHER_BIND(SDL_RenderDebugText);
  RECOMP_LAUNCHER_BIND(SDL_RenderPresent);
  RECOMP_LAUNCHER_BIND(SDL_PollEvent);
  RECOMP_LAUNCHER_BIND(SDL_ConvertEventToRenderCoordinates);
  RECOMP_LAUNCHER_BIND(SDL_ShowOpenFolderDialog);
  RECOMP_LAUNCHER_BIND(SDL_ShowOpenFileDialog);
  RECOMP_LAUNCHER_BIND(SDL_SetRenderScale);
  RECOMP_LAUNCHER_BIND(SDL_OpenGamepad);
  RECOMP_LAUNCHER_BIND(SDL_Delay);
  RECOMP_LAUNCHER_BIND(SDL_DestroyRenderer);
  RECOMP_LAUNCHER_BIND(SDL_DestroyWindow);
  RECOMP_LAUNCHER_BIND(SDL_RenderReadPixels);
  RECOMP_LAUNCHER_BIND(SDL_ConvertSurface);
  RECOMP_LAUNCHER_BIND(SDL_DestroySurface);
#undef RECOMP_LAUNCHER_BIND
  w.window = window;
  w.renderer = renderer;
  // The window holds its own copy of the icon.
  if (icon) w.SDL_DestroySurface(icon);
  return w;
}

// The renderer goes first because it belongs to the window. Clearing both pointers makes a second
// call harmless, and the caller's struct no longer points to destroyed objects.
void launcher_close(LauncherWindow& window) {
  if (window.renderer && window.SDL_DestroyRenderer) window.SDL_DestroyRenderer(window.renderer);
  if (window.window && window.SDL_DestroyWindow) window.SDL_DestroyWindow(window.window);
  window.renderer = nullptr;
  window.window = nullptr;
}

// ---------------------------------------------------------------- drawing kit

namespace {

// The draw colour is state kept by the renderer, so every helper that draws sets it right before
// its SDL call and none relies on the colour left by another.
void set_colour(const LauncherWindow& w, LauncherColour c) {
  w.SDL_SetRenderDrawColor(w.renderer, colour_red(c), colour_green(c), colour_blue(c), 255);
}

// A 2 x 2 stud: its shadow one pixel down and right, then its face.
void stud(const LauncherWindow& w, float x, float y, LauncherColour shadow, LauncherColour face) {
  // The shadow must come first: the face then covers one of its pixels, and an L of three stays
  // visible below and to the right. Together they take up 3 x 3 pixels.
  launcher_fill(w, {x + 1, y + 1, 2, 2}, shadow);
  launcher_fill(w, {x, y, 2, 2}, face);
}

// The next value of the leather grain's generator.
uint32_t grain_next(uint32_t& state) {
  // The multiplication is meant to wrap at 32 bits, which is well defined for unsigned numbers.
  // The low bits of such a generator repeat after short periods, so the callers shift the lowest
  // eight away before using a value.
  state = state * 1664525u + 1013904223u;
  return state;
}

// Draws a dark line with a light one right beside it at every 80 pixels, which reads as grooves
// between square plates. The columns are drawn after the rows and so run across them where they
// meet.
void metal_background(const LauncherWindow& w, LauncherColour base) {
  const LauncherColour dark = shade_darker(base, 12), light = shade_lighter(base, 14);
  for (float row : {0.f, 80.f, 160.f}) {
    launcher_fill(w, {0, row, 321, 1}, dark);
    launcher_fill(w, {0, row + 1, 321, 1}, light);
  }
  for (float column : {0.f, 80.f, 160.f, 240.f}) {
    launcher_fill(w, {column, 0, 1, 241}, dark);
    launcher_fill(w, {column + 1, 0, 1, 241}, light);
  }
}

void leather_background(const LauncherWindow& w, const LauncherSkin& skin) {
  // The grain: short strokes from a fixed seed, the same in every frame.
  const LauncherColour dark = shade_darker(skin.background, 14), light = shade_lighter(skin.background, 11);
  uint32_t s = 0x12345678;
  for (int stroke = 0; stroke < 1500; ++stroke) {
    // The order and number of grain_next calls is part of the picture: one call more or less, or
    // two swapped, changes every stroke that follows. Strokes start inside the canvas, with x from
    // 0 to 319 and y from 0 to 239.
    int x = static_cast<int>((grain_next(s) >> 8) % 320);
    int y = static_cast<int>((grain_next(s) >> 8) % 240);
    const int dx = (grain_next(s) >> 8) & 1 ? 1 : -1;
    // The remainder 0, 1 or 2 becomes -1, 0 or 1, so a stroke climbs, stays level or falls. The
    // length below comes out between 3 and 9 pixels.
    const int dy = static_cast<int>((grain_next(s) >> 8) % 3) - 1;
    const uint32_t length = (grain_next(s) >> 8) % 7 + 3;
    for (uint32_t i = 0; i < length; ++i) {
      launcher_fill(w, {float(x), float(y), 1, 1}, dark);
      launcher_fill(w, {float(x), float(y + 1), 1, 1}, light);
      // The stroke goes one pixel sideways at every step but up or down only in about one step of
      // three, which keeps it rather flat. The number is drawn even when dy is 0, so the sequence
      // doesn't depend on the direction.
      if ((grain_next(s) >> 8) % 3 == 0) y += dy;
      x += dx;
    }
  }
  // The stitched frame.
  const LauncherColour edge = shade_darker(skin.border, 75);
  for (sdl3::FRect band : {sdl3::FRect{0, 0, 320, 6}, {0, 234, 320, 6}, {0, 0, 6, 240}, {314, 0, 6, 240}})
    launcher_fill(w, band, edge);
  // These lines make the six-pixel frame look raised and lit from the top left: light on its outer
  // top and left and its inner bottom and right edges, dark on the opposite ones. Later lines
  // cover earlier ones at the corners, so their order shows.
  launcher_fill(w, {0, 0, 320, 1}, shade_lighter(edge, 50));
  for (sdl3::FRect line : {sdl3::FRect{0, 0, 1, 240}, {6, 234, 309, 1}, {314, 6, 1, 229}})
    launcher_fill(w, line, shade_lighter(edge, 35));
  for (sdl3::FRect line : {sdl3::FRect{0, 239, 320, 1}, {319, 0, 1, 240}})
    launcher_fill(w, line, shade_darker(edge, 40));
  for (sdl3::FRect line : {sdl3::FRect{5, 5, 310, 1}, {5, 5, 1, 230}}) launcher_fill(w, line, shade_darker(edge, 45));
  // Four corners, the middle of the bottom and the middle of both sides. The top has no middle
  // stud. At 2 pixels in, a stud and its shadow stay within the six-pixel frame.
  const float studs[7][2] = {{2, 2}, {316, 2}, {2, 236}, {316, 236}, {159, 236}, {2, 120}, {316, 120}};
  for (const auto& p : studs) stud(w, p[0], p[1], shade_darker(edge, 50), shade_lighter(edge, 70));
}

// Hatches on one side of the metal heading: strokes rising to the right
// from y 23 to y 6, every 8 pixels from `first` while they start before
// `stop`, each cut off at `stop`.
void hatches(const LauncherWindow& w, float first, float stop, LauncherColour colour) {
  for (float e = first; e < stop; e += 8)
    for (int i = 0; i < 18; ++i) {
      // Each row up moves the stroke half a pixel to the right, so its 18 rows lean 8.5 pixels in
      // total.
      const float x = e + static_cast<float>(i) / 2;
      if (x < stop) launcher_fill(w, {x, 23 - static_cast<float>(i), 3, 1}, colour);
    }
}

}  // namespace

// Each code point becomes exactly one character, so a two-byte letter such as "é" turns into a
// single "?" and takes one glyph cell. Control characters, line breaks included, become "?" too.
std::string launcher_printable(std::string_view text) {
  std::string out;
  for (char32_t c : utf8_to_code_points(std::string(text)))
    out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
  return out;
}

// The position is subject to the renderer's current scale, which launcher_heading makes use of.
// The text is made printable here, so callers can pass any UTF-8 text.
void launcher_text(const LauncherWindow& window, float x, float y, std::string_view text, LauncherColour colour) {
  set_colour(window, colour);
  window.SDL_RenderDebugText(window.renderer, x, y, launcher_printable(text).c_str());
}

void launcher_fill(const LauncherWindow& window, sdl3::FRect rect, LauncherColour colour) {
  set_colour(window, colour);
  window.SDL_RenderFillRect(window.renderer, &rect);
}

void launcher_outline(const LauncherWindow& window, sdl3::FRect rect, LauncherColour colour) {
  set_colour(window, colour);
  window.SDL_RenderRect(window.renderer, &rect);
}

// A filled box with a one-pixel bevel, light at the top and left and dark at the bottom and right.
// The dark lines come last and take the corners they share with the light ones.
void launcher_panel(const LauncherWindow& window, sdl3::FRect r, LauncherColour colour) {
  launcher_fill(window, r, colour);
  launcher_fill(window, {r.x, r.y, r.w, 1}, shade_lighter(colour, 45));
  launcher_fill(window, {r.x, r.y, 1, r.h}, shade_lighter(colour, 30));
  launcher_fill(window, {r.x, r.y + r.h - 1, r.w, 1}, shade_darker(colour, 35));
  launcher_fill(window, {r.x + r.w - 1, r.y, 1, r.h}, shade_darker(colour, 35));
  // Lower boxes get the bevel but no rivets.
  if (r.h < 20) return;
  // Rivets are always in the skin's panel colour.
  const LauncherColour panel = current_skin().panel;
  // The faces sit three pixels from each edge. On the right that means subtracting 5, three for
  // the margin and two for the stud: in a box 100 wide at x 0 the face covers 95 and 96.
  const float corners[4][2] = {{r.x + 3, r.y + 3}, {r.x + r.w - 5, r.y + 3}, {r.x + 3, r.y + r.h - 5},
                               {r.x + r.w - 5, r.y + r.h - 5}};
  for (const auto& p : corners) stud(window, p[0], p[1], shade_darker(panel, 40), shade_lighter(panel, 70));
}

// Has to be the first drawing of a frame, as it covers the whole canvas. The plain style is only
// this fill; the others draw their pattern on top.
void launcher_background(const LauncherWindow& window) {
  const LauncherSkin& skin = current_skin();
  launcher_fill(window, {0, 0, kLauncherWidth, kLauncherHeight}, skin.background);
  if (skin.style == SkinStyle::metal) metal_background(window, skin.background);
  if (skin.style == SkinStyle::leather) leather_background(window, skin);
}

// Centres the name, the edition and the version on one line, with the decoration of the skin's
// style behind them. Only the edition is turned into capitals here; the name is expected to be in
// capitals already.
void launcher_heading(const LauncherWindow& window, std::string_view name_upper, std::string_view version) {
  const LauncherSkin& skin = current_skin();
  const std::string suffix = " - " + launcher_upper_case(kLauncherEdition) + " - " + std::string(version);
  const float width = kLauncherGlyph * static_cast<float>(name_upper.size() + suffix.size());
  // A line wider than 312 is drawn at three quarters of its size. On a canvas 320 wide, a line of
  // 400 then takes 300 and starts at x 10; one of 240 keeps its size and starts at 40.
  const float k = width > 312 ? 0.75f : 1.f;
  const float left = (kLauncherWidth - k * width) / 2;

  if (skin.style == SkinStyle::metal) {
    launcher_panel(window, {0, 4, 320, 22}, skin.panel);
    launcher_fill(window, {0, 25, 321, 1}, skin.border);
    // The hatches get what is free beside the text less 6 pixels, at most 30. With the text at x
    // 10 that is 4, so they start between 2 and 6 on the left and between 314 and 318 on the
    // right. With no room both ranges are empty and nothing is drawn.
    const float room = std::clamp(left - 6, 0.f, 30.f);
    hatches(window, 2, room + 2, skin.border);
    hatches(window, 318 - room, 318, skin.border);
  } else if (skin.style == SkinStyle::leather) {
    // The label reaches 10 pixels past the text on both sides but stays between x 8 and 312 for
    // long lines. Its height of 20 is just enough for launcher_panel to add rivets.
    const float label_left = std::max(left - 10, 8.f);
    const float label_width = std::min(k * width + 20, 304.f);
    launcher_panel(window, {label_left, 8, label_width, 20}, shade_darker(skin.panel, 6));
    launcher_outline(window, {label_left - 1, 7, label_width + 2, 22}, shade_darker(skin.border, 20));
  }

  const float name_width = kLauncherGlyph * static_cast<float>(name_upper.size());
  // Comparing floats exactly is fine here, because k was assigned one of two constants and not
  // calculated.
  if (k == 1.f) {
    launcher_text(window, left, 12, name_upper, skin.value);
    launcher_text(window, left + name_width, 12, suffix, skin.dim);
    return;
  }
  // Small text: 13 logical pixels from the top once scaled.
  constexpr float kTop = 17.333334f;
  // The scale multiplies positions as well as glyphs, so the wanted place is divided by k first: x
  // 10 is passed as 13.33 and lands on 10 again.
  window.SDL_SetRenderScale(window.renderer, k, k);
  launcher_text(window, left / k, kTop, name_upper, skin.value);
  window.SDL_SetRenderScale(window.renderer, 1, 1);
  window.SDL_SetRenderScale(window.renderer, k, k);
  // On the canvas the name takes k x name_width, and that is where the suffix begins; the sum is
  // then divided by k like the name's position.
  launcher_text(window, (left + k * name_width) / k, kTop, suffix, skin.dim);
  // The scale stays in force until changed, so without this everything drawn after the heading
  // would shrink and shift.
  window.SDL_SetRenderScale(window.renderer, 1, 1);
}

namespace {

// Unicode's full upper-case mapping of the letters whose capital is more
// than one character (unused places 0), by code point; every other letter
// has a single capital, which the system's simple mapping gives.
struct LongCapital {
  char32_t letter;
  char32_t capital[3];
};
// Must stay sorted by letter with no letter twice, because long_capital searches it by halving.
// For example, 0x00DF becomes 0x0053 twice, "SS".
constexpr LongCapital kLongCapitals[] = {
    {0x00DF, {0x0053, 0x0053, 0x0000}}, {0x0149, {0x02BC, 0x004E, 0x0000}}, {0x01F0, {0x004A, 0x030C, 0x0000}},
    {0x0390, {0x0399, 0x0308, 0x0301}}, {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552, 0x0000}},
    {0x1E96, {0x0048, 0x0331, 0x0000}}, {0x1E97, {0x0054, 0x0308, 0x0000}}, {0x1E98, {0x0057, 0x030A, 0x0000}},
    {0x1E99, {0x0059, 0x030A, 0x0000}}, {0x1E9A, {0x0041, 0x02BE, 0x0000}}, {0x1F50, {0x03A5, 0x0313, 0x0000}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}}, {0x1F56, {0x03A5, 0x0313, 0x0342}},
    {0x1F80, {0x1F08, 0x0399, 0x0000}}, {0x1F81, {0x1F09, 0x0399, 0x0000}}, {0x1F82, {0x1F0A, 0x0399, 0x0000}},
    {0x1F83, {0x1F0B, 0x0399, 0x0000}}, {0x1F84, {0x1F0C, 0x0399, 0x0000}}, {0x1F85, {0x1F0D, 0x0399, 0x0000}},
    {0x1F86, {0x1F0E, 0x0399, 0x0000}}, {0x1F87, {0x1F0F, 0x0399, 0x0000}}, {0x1F88, {0x1F08, 0x0399, 0x0000}},
    {0x1F89, {0x1F09, 0x0399, 0x0000}}, {0x1F8A, {0x1F0A, 0x0399, 0x0000}}, {0x1F8B, {0x1F0B, 0x0399, 0x0000}},
    {0x1F8C, {0x1F0C, 0x0399, 0x0000}}, {0x1F8D, {0x1F0D, 0x0399, 0x0000}}, {0x1F8E, {0x1F0E, 0x0399, 0x0000}},
    {0x1F8F, {0x1F0F, 0x0399, 0x0000}}, {0x1F90, {0x1F28, 0x0399, 0x0000}}, {0x1F91, {0x1F29, 0x0399, 0x0000}},
    {0x1F92, {0x1F2A, 0x0399, 0x0000}}, {0x1F93, {0x1F2B, 0x0399, 0x0000}}, {0x1F94, {0x1F2C, 0x0399, 0x0000}},
    {0x1F95, {0x1F2D, 0x0399, 0x0000}}, {0x1F96, {0x1F2E, 0x0399, 0x0000}}, {0x1F97, {0x1F2F, 0x0399, 0x0000}},
    {0x1F98, {0x1F28, 0x0399, 0x0000}}, {0x1F99, {0x1F29, 0x0399, 0x0000}}, {0x1F9A, {0x1F2A, 0x0399, 0x0000}},
    {0x1F9B, {0x1F2B, 0x0399, 0x0000}}, {0x1F9C, {0x1F2C, 0x0399, 0x0000}}, {0x1F9D, {0x1F2D, 0x0399, 0x0000}},
    {0x1F9E, {0x1F2E, 0x0399, 0x0000}}, {0x1F9F, {0x1F2F, 0x0399, 0x0000}}, {0x1FA0, {0x1F68, 0x0399, 0x0000}},
    {0x1FA1, {0x1F69, 0x0399, 0x0000}}, {0x1FA2, {0x1F6A, 0x0399, 0x0000}}, {0x1FA3, {0x1F6B, 0x0399, 0x0000}},
    {0x1FA4, {0x1F6C, 0x0399, 0x0000}}, {0x1FA5, {0x1F6D, 0x0399, 0x0000}}, {0x1FA6, {0x1F6E, 0x0399, 0x0000}},
    {0x1FA7, {0x1F6F, 0x0399, 0x0000}}, {0x1FA8, {0x1F68, 0x0399, 0x0000}}, {0x1FA9, {0x1F69, 0x0399, 0x0000}},
    {0x1FAA, {0x1F6A, 0x0399, 0x0000}}, {0x1FAB, {0x1F6B, 0x0399, 0x0000}}, {0x1FAC, {0x1F6C, 0x0399, 0x0000}},
    {0x1FAD, {0x1F6D, 0x0399, 0x0000}}, {0x1FAE, {0x1F6E, 0x0399, 0x0000}}, {0x1FAF, {0x1F6F, 0x0399, 0x0000}},
    {0x1FB2, {0x1FBA, 0x0399, 0x0000}}, {0x1FB3, {0x0391, 0x0399, 0x0000}}, {0x1FB4, {0x0386, 0x0399, 0x0000}},
    {0x1FB6, {0x0391, 0x0342, 0x0000}}, {0x1FB7, {0x0391, 0x0342, 0x0399}}, {0x1FBC, {0x0391, 0x0399, 0x0000}},
    {0x1FC2, {0x1FCA, 0x0399, 0x0000}}, {0x1FC3, {0x0397, 0x0399, 0x0000}}, {0x1FC4, {0x0389, 0x0399, 0x0000}},
    {0x1FC6, {0x0397, 0x0342, 0x0000}}, {0x1FC7, {0x0397, 0x0342, 0x0399}}, {0x1FCC, {0x0397, 0x0399, 0x0000}},
    {0x1FD2, {0x0399, 0x0308, 0x0300}}, {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342, 0x0000}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}}, {0x1FE3, {0x03A5, 0x0308, 0x0301}},
    {0x1FE4, {0x03A1, 0x0313, 0x0000}}, {0x1FE6, {0x03A5, 0x0342, 0x0000}}, {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399, 0x0000}}, {0x1FF3, {0x03A9, 0x0399, 0x0000}}, {0x1FF4, {0x038F, 0x0399, 0x0000}},
    {0x1FF6, {0x03A9, 0x0342, 0x0000}}, {0x1FF7, {0x03A9, 0x0342, 0x0399}}, {0x1FFC, {0x03A9, 0x0399, 0x0000}},
    {0xFB00, {0x0046, 0x0046, 0x0000}}, {0xFB01, {0x0046, 0x0049, 0x0000}}, {0xFB02, {0x0046, 0x004C, 0x0000}},
    {0xFB03, {0x0046, 0x0046, 0x0049}}, {0xFB04, {0x0046, 0x0046, 0x004C}}, {0xFB05, {0x0053, 0x0054, 0x0000}},
    {0xFB06, {0x0053, 0x0054, 0x0000}}, {0xFB13, {0x0544, 0x0546, 0x0000}}, {0xFB14, {0x0544, 0x0535, 0x0000}},
    {0xFB15, {0x0544, 0x053B, 0x0000}}, {0xFB16, {0x054E, 0x0546, 0x0000}}, {0xFB17, {0x0544, 0x053D, 0x0000}},
};

// The search stops at the first entry not below c, which may be a different letter or the end of
// the table, so both are checked. The pointer refers to the constant table and stays valid.
const LongCapital* long_capital(char32_t c) {
  const auto* at = std::lower_bound(std::begin(kLongCapitals), std::end(kLongCapitals), c,
                                    [](const LongCapital& l, char32_t letter) { return l.letter < letter; });
  return at != std::end(kLongCapitals) && at->letter == c ? at : nullptr;
}

}  // namespace

// Works on code points and builds a new string, since the result can be longer than the input. The
// table is asked first because the system's mapping returns only one character per letter and
// can't express the longer capitals.
std::string launcher_upper_case(std::string_view text) {
  std::u32string upper;
  for (char32_t c : utf8_to_code_points(utf8_lossy(text))) {
    if (const LongCapital* l = long_capital(c)) {
      for (char32_t part : l->capital)
        if (part != 0) upper.push_back(part);
    } else if (c >= 'a' && c <= 'z') {
      // ASCII letters are converted by arithmetic and never reach the system's mapping; digits,
      // signs and existing ASCII capitals pass unchanged through the last branch.
      upper.push_back(c - 'a' + 'A');
    } else if (c >= 0x80) {
      upper.push_back(sys::upper_case(c));
    } else {
      upper.push_back(c);
    }
  }
  return code_points_to_utf8(upper);
}

}  // namespace recomp
