// The game's look for the runtime's questions: its two bitmap fonts and the
// picture of its save and load screen, read from the game folder once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_context.h"
#include "video/bitmap_font.h"

namespace recomp::mods {

// The 8-bit channels of a 5-6-5 colour.
Rgb rgb_from_565(uint16_t colour);

// A font from a picture set (slot 32 + i for picture i); nothing when the
// file is missing or malformed, or a picture exceeds 256 x 256.
std::optional<GameFont> parse_font_picture_set(std::span<const uint8_t> file, uint16_t text_colour,
                                               uint16_t second_colour);
// The same from "Libs\" and the name in the game folder.
std::optional<GameFont> load_font_picture_set(GuestContext& ctx, std::string_view name, uint16_t text_colour,
                                              uint16_t second_colour);

struct FramePicture {
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, 0 transparent
  int32_t width = 0, height = 0;
};
// The opaque colours of a Windows bitmap's colour table; nothing when the
// file is too short or its pixel offset is below 54 or past its end.
std::optional<std::vector<uint32_t>> parse_bitmap_palette(std::span<const uint8_t> file);
// The first picture of a picture set (at most 640 x 480) in the palette's
// colours; pixel 0 and pixels past the palette are transparent.
std::optional<FramePicture> parse_frame_picture(std::span<const uint8_t> file, const std::vector<uint32_t>& palette);

// The whole file a guest path names in the game folder, or nothing.
std::optional<std::vector<uint8_t>> read_game_file(GuestContext& ctx, std::string_view guest_path);

// Installs the question style the first time the fonts can be read; does
// nothing once it is installed.
void load_game_fonts(GuestContext& ctx);

}  // namespace recomp::mods
