// The launcher's window and its drawing kit: the skin (colour scheme and
// decoration style), text, bevelled panels, the decorated background and the
// heading. Everything is drawn on a logical canvas of 320 x 240 pixels that
// SDL letterboxes into the window; text is SDL's 8 x 8 debug font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "video/sdl.h"
#include "loader/game_description.h"

namespace recomp {

inline constexpr float kLauncherWidth = 320;
inline constexpr float kLauncherHeight = 240;
inline constexpr float kLauncherGlyph = 8;  // logical pixels a byte of text
// The fixed word between the game's name and the runtime version in the
// window title and the heading.
inline constexpr std::string_view kLauncherEdition = "Recompiled";

// ---- colours ----

// A colour as the drawing kit passes it: red in bits 0-7, green in bits
// 8-15, blue in bits 16-23; the top byte is ignored, drawing is opaque.
using LauncherColour = uint32_t;

constexpr LauncherColour launcher_rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16;
}
constexpr uint8_t colour_red(LauncherColour c) { return static_cast<uint8_t>(c); }
constexpr uint8_t colour_green(LauncherColour c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t colour_blue(LauncherColour c) { return static_cast<uint8_t>(c >> 16); }
// Every channel lowered by n, stopping at 0 / raised by n, stopping at 255.
LauncherColour shade_darker(LauncherColour c, uint32_t n);
LauncherColour shade_lighter(LauncherColour c, uint32_t n);

// ---- the skin ----

enum class SkinStyle : uint8_t { plain = 0, metal = 1, leather = 2 };

struct LauncherSkin {
  SkinStyle style = SkinStyle::plain;
  LauncherColour background = launcher_rgb(14, 18, 16);  // canvas; base of the grain and metal lines
  LauncherColour panel = launcher_rgb(26, 34, 30);       // heading plate or label, rivets, progress track
  LauncherColour selected = launcher_rgb(46, 92, 64);    // highlighted row
  LauncherColour border = launcher_rgb(90, 150, 110);    // rules, outlines, leather frame, progress bar
  LauncherColour text = launcher_rgb(225, 230, 220);     // ordinary texts
  LauncherColour value = launcher_rgb(235, 205, 110);    // the game's name; setting values
  LauncherColour good = launcher_rgb(110, 225, 120);     // positive status
  LauncherColour bad = launcher_rgb(245, 105, 90);       // negative status
  LauncherColour dim = launcher_rgb(120, 130, 125);      // the heading's version part; hints
  LauncherColour warning = launcher_rgb(240, 200, 70);   // warnings
};

// The skin a text such as "style=leather;background=17161a;..." describes,
// on top of the defaults. Pieces it can't read are skipped; never fails.
LauncherSkin launcher_skin(std::string_view text);

// The process-wide skin: the defaults until one is set. Only the first
// skin set counts; later ones are dropped.
const LauncherSkin& current_skin();
void set_current_skin(const LauncherSkin& skin);
// Test seam: forgets the skin that was set.
void reset_current_skin_for_tests();

// ---- the window ----

// The open launcher window: the SDL functions the launcher draws and reads
// input with, then the window and its renderer.
struct LauncherWindow {
  bool (*SDL_SetRenderDrawColor)(sdl3::Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) = nullptr;
  bool (*SDL_RenderClear)(sdl3::Renderer* renderer) = nullptr;
  bool (*SDL_RenderFillRect)(sdl3::Renderer* renderer, const sdl3::FRect* rect) = nullptr;
  bool (*SDL_RenderRect)(sdl3::Renderer* renderer, const sdl3::FRect* rect) = nullptr;
  bool (*SDL_RenderDebugText)(sdl3::Renderer* renderer, float x, float y, const char* text) = nullptr;
  bool (*SDL_RenderPresent)(sdl3::Renderer* renderer) = nullptr;
  bool (*SDL_PollEvent)(sdl3::Event* event) = nullptr;
  bool (*SDL_ConvertEventToRenderCoordinates)(sdl3::Renderer* renderer, sdl3::Event* event) = nullptr;
  void (*SDL_ShowOpenFolderDialog)(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window* window,
                                   const char* default_location, bool allow_many) = nullptr;
  void (*SDL_ShowOpenFileDialog)(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window* window,
                                 const sdl3::DialogFileFilter* filters, int filter_count,
                                 const char* default_location, bool allow_many) = nullptr;
  bool (*SDL_SetRenderScale)(sdl3::Renderer* renderer, float x, float y) = nullptr;
  sdl3::Gamepad* (*SDL_OpenGamepad)(uint32_t joystick) = nullptr;
  void (*SDL_Delay)(uint32_t ms) = nullptr;
  void (*SDL_DestroyRenderer)(sdl3::Renderer* renderer) = nullptr;
  void (*SDL_DestroyWindow)(sdl3::Window* window) = nullptr;
  sdl3::Surface* (*SDL_RenderReadPixels)(sdl3::Renderer* renderer, const sdl3::Rect* rect) = nullptr;
  sdl3::Surface* (*SDL_ConvertSurface)(sdl3::Surface* surface, uint32_t format) = nullptr;
  void (*SDL_DestroySurface)(sdl3::Surface* surface) = nullptr;
  sdl3::Window* window = nullptr;
  sdl3::Renderer* renderer = nullptr;
};

// "<name> - <edition> - <version> - Launcher".
std::string launcher_window_title(const GameDescription& description);
// The window's size in canvas steps for the display's usable area (nothing
// when it can't be asked): as many as fit beside 48 pixels of taskbar, 1 to 4;
// 2 without an answer.
int launcher_window_scale(std::optional<sdl3::Rect> usable);

// Opens the window; nothing when SDL, its video, the window or the renderer
// can't be had. A function missing from the loaded SDL stops the run.
std::optional<LauncherWindow> launcher_open(const GameDescription& description);
// Destroys the renderer and the window through the record's own functions.
void launcher_close(LauncherWindow& window);

// ---- the drawing kit ----

// One line of text, top-left corner at (x, y); characters the font can't show
// become "?".
void launcher_text(const LauncherWindow& window, float x, float y, std::string_view text, LauncherColour colour);
// The text as drawn: every character outside printable ASCII is one "?".
std::string launcher_printable(std::string_view text);
// Fills the rectangle with the current draw colour / outlines it.
void launcher_fill(const LauncherWindow& window, sdl3::FRect rect, LauncherColour colour);
void launcher_outline(const LauncherWindow& window, sdl3::FRect rect, LauncherColour colour);
// A bevelled panel; 20 pixels high or more, it gets four rivets.
void launcher_panel(const LauncherWindow& window, sdl3::FRect rect, LauncherColour colour);
// The whole canvas in the skin's background and style pattern.
void launcher_background(const LauncherWindow& window);
// The heading along the top: the name (already in capitals), then
// " - <EDITION> - <version>".
void launcher_heading(const LauncherWindow& window, std::string_view name_upper, std::string_view version);

// The text in capitals by Unicode's full mapping ("ß" as "SS", "ﬁ" as "FI").
std::string launcher_upper_case(std::string_view text);

}  // namespace recomp
