// The synthetic game's session screen in the double-byte language and its
// longer mission list.
#include "synthetic_front_end.h"

#include <cstdio>
#include <stdexcept>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/display/event_messages.h"
#include "exe/display/glyph_map.h"
#include "shell/file_builders.h"
#include "synthetic_closing_display.h"
#include "synthetic_files.h"
#include "synthetic_mission.h"

namespace game::synthetic {

namespace {

// A group of two-byte characters: its glyph table, its segment table, and
// its codes in the order of its records.
struct Group {
  uint32_t glyphs, segments;
  // The segment of a code, as the game's mapping numbers it.
  int (*segment)(uint32_t lead, uint32_t trail);
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // inclusive code ranges, in record order
};

struct TrailRange {
  uint32_t lead, first, last;
};
// The symbol segments, in their order.
constexpr TrailRange kSymbolSegments[] = {
    {0x81, 0x40, 0x7E}, {0x81, 0x80, 0xAC}, {0x81, 0xB8, 0xBF}, {0x81, 0xC8, 0xCE}, {0x81, 0xDA, 0xE8},
    {0x81, 0xF0, 0xF7}, {0x81, 0xFC, 0xFC}, {0x82, 0x4F, 0x58}, {0x82, 0x60, 0x79}, {0x82, 0x81, 0x9A},
    {0x82, 0x9F, 0xF1}, {0x83, 0x40, 0x7E}, {0x83, 0x80, 0x96}, {0x83, 0x9F, 0xB6}, {0x83, 0xBF, 0xD6},
    {0x84, 0x40, 0x60}, {0x84, 0x70, 0x7E}, {0x84, 0x80, 0x91}, {0x84, 0x9F, 0xBE}};

int symbol_segment(uint32_t lead, uint32_t trail) {
  for (size_t s = 0; s < std::size(kSymbolSegments); ++s)
    if (kSymbolSegments[s].lead == lead && trail >= kSymbolSegments[s].first && trail <= kSymbolSegments[s].last)
      return static_cast<int>(s);
  return -1;
}
int kanji1_segment(uint32_t lead, uint32_t trail) { return static_cast<int>((2 * lead - 16 - (trail < 0x7F)) & 0xFF); }
int kanji2_segment(uint32_t lead, uint32_t trail) {
  return static_cast<int>((2 * lead - (trail < 0x7F) + (lead < 0xE0 ? 208 : 80)) & 0xFF);
}

// The kanji groups' codes: every lead's trail bytes 0x40..0x7E and
// 0x80..0xFC between the group's first and last code.
std::vector<std::pair<uint32_t, uint32_t>> kanji_ranges(uint32_t first, uint32_t last) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (uint32_t lead = first >> 8; lead <= last >> 8; ++lead)
    for (const auto& [a, b] : {std::pair{0x40u, 0x7Eu}, {0x80u, 0xFCu}}) {
      const uint32_t lo = std::max(lead << 8 | a, first), hi = std::min(lead << 8 | b, last);
      if (lo <= hi) ranges.emplace_back(lo, hi);
    }
  return ranges;
}

std::vector<Group> groups() {
  std::vector<std::pair<uint32_t, uint32_t>> symbols;
  for (const TrailRange& r : kSymbolSegments) symbols.emplace_back(r.lead << 8 | r.first, r.lead << 8 | r.last);
  std::vector<std::pair<uint32_t, uint32_t>> kanji2 = kanji_ranges(0x989F, 0x9FFC);
  for (const auto& r : kanji_ranges(0xE040, 0xEAA4)) kanji2.push_back(r);
  return {{exe::kSymbolGlyphs, exe::kSymbolSegments, symbol_segment, symbols},
          {exe::kKanji1Glyphs, exe::kKanji1Segments, kanji1_segment, kanji_ranges(0x889F, 0x9872)},
          {exe::kKanji2Glyphs, exe::kKanji2Segments, kanji2_segment, kanji2}};
}

// The record of `code` within its group, or -1.
int64_t record_index(const Group& g, uint32_t code) {
  int64_t index = 0;
  for (const auto& [first, last] : g.ranges) {
    if (code >= first && code <= last) return index + (code - first);
    index += last - first + 1;
  }
  return -1;
}

// The executable's words next to the second-level segment table (the
// network chat's and the system probe's texts) leave room for its first
// four segments: the second-level kanji here keep to leads 0x98 to 0x9A.
constexpr uint32_t kKanji2SegmentRoom = 4;

void put16(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
  bytes.at(at) = static_cast<uint8_t>(v);
  bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> bank_bytes(const std::map<int, std::string>& texts) { return text_bank_file(texts); }

// A small 8-bit picture of one grey.
std::vector<uint8_t> grey_picture(int width, int height, uint8_t grey) {
  exe::test::Picture p;
  p.width = width, p.height = height;
  p.data = std::string(static_cast<size_t>(width * height), static_cast<char>(grey));
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i << 16 | i << 8 | i);
  return bytes(exe::test::bitmap_file(p));
}

// The first mission's briefing: its two parts' texts and its in-game
// message (each ended by the end mark), then the pictures' entries (each
// ended by a bar).
std::vector<uint8_t> briefing_file() {
  std::string f = "{:A0 The ridge lies ahead. Take the site beyond it.{*\r\n";
  f += "{:C0 Hold it until relieved.{*\r\n";
  // The mission's message, which the in-game panel shows.
  f += "{:B0 Take the site. {#1}Mind the ridge.{#0}{*\r\n";
  const auto entry = [&](const char* keys, const std::string& text) { f += std::string("{:") + keys + " " + text + "|\r\n"; };
  entry("00", kBriefingPicture);
  entry("01", std::to_string(kBriefingPictureAt.x));
  entry("02", std::to_string(kBriefingPictureAt.y));
  entry("03", "North");
  entry("04", "Ridge");
  entry("10", "Nowhere.bmp");
  entry("11", kBriefingPicture);
  entry("50", kBriefingPicture);
  entry("51", std::to_string(kBriefingPart1At.x));
  entry("52", std::to_string(kBriefingPart1At.y));
  entry("53", "South");
  return bytes(f);
}

}  // namespace

std::vector<DoubleByteGlyph> double_byte_glyphs() {
  return {
      {0x8142, 2},  // a symbol of lead 0x81 (its first segment)
      {0x82A0, 3},  // lead 0x82, trail bytes from 0x80 (its fourth segment)
      {0x8341, 4},  // lead 0x83, trail bytes below 0x7F
      {0x8440, 5},  // lead 0x84
      {0x889F, 6},  // the first first-level kanji
      {0x93FA, 7},  // a first-level kanji of a later lead
      {0x98A0, 8},  // a second-level kanji of lead 0x98
      {0x9950, 9},  // a second-level kanji, lead 0x99, trail bytes below 0x7F
  };
}

std::vector<uint8_t> double_byte_glyph_bits(int mark_row) {
  std::vector<uint8_t> bits(exe::kDoubleByteGlyphSize, 0);
  for (int row = 0; row < 12; ++row) {
    const bool across = row == 0 || row == 11 || row == mark_row;
    bits[2 * row] = across ? 0xFF : 0x80;
    bits[2 * row + 1] = across ? 0xF0 : 0x10;
  }
  return bits;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> double_byte_tables() {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables;
  const std::vector<Group> all = groups();
  // The segment tables: each segment's first code and that code's record.
  const uint32_t rooms[] = {exe::kKanji1Segments - exe::kSymbolSegments, exe::kKanji2Segments - exe::kKanji1Segments,
                            kKanji2SegmentRoom * exe::kSegmentEntrySize};
  for (size_t k = 0; k < all.size(); ++k) {
    const Group& g = all[k];
    std::vector<uint8_t> segments(rooms[k], 0);
    for (const auto& [first, last] : g.ranges) {
      const auto at = static_cast<uint32_t>(g.segment(first >> 8, first & 0xFF)) * exe::kSegmentEntrySize;
      if (at + exe::kSegmentEntrySize > segments.size()) continue;  // beyond the table's room
      put16(segments, at + exe::kSegmentFirstCode, first);
      put16(segments, at + exe::kSegmentFirstIndex, static_cast<uint32_t>(record_index(g, first)));
    }
    tables.emplace_back(g.segments, segments);
  }
  for (const DoubleByteGlyph& glyph : double_byte_glyphs()) {
    bool placed = false;
    for (const Group& g : all) {
      const int64_t index = record_index(g, glyph.code);
      if (index < 0) continue;
      if (g.glyphs == exe::kKanji2Glyphs && g.segment(glyph.code >> 8, glyph.code & 0xFF) >= static_cast<int>(kKanji2SegmentRoom))
        throw std::logic_error("synthetic image: a second-level kanji beyond its segment table's room");
      tables.emplace_back(g.glyphs + exe::kDoubleByteGlyphSize * static_cast<uint32_t>(index),
                          double_byte_glyph_bits(glyph.mark_row));
      placed = true;
    }
    if (!placed) throw std::logic_error("synthetic image: a glyph of no group");
  }
  return tables;
}

std::map<int, std::string> double_byte_session_texts() {
  std::map<int, std::string> texts = session_bank_texts();
  // The set-up page's back, start, scroll and briefing buttons (texts 69,
  // 70, 73, 74 and 75): two-byte characters, one mixed with single-byte
  // ones, and a pair that is none (0x81 0x7F), which is drawn as two
  // single-byte characters.
  texts[69] = "\x81\x42\x82\xA0";
  texts[70] = "\x83\x41\x84\x40";
  texts[73] = "\x88\x9F\x93\xFA";
  texts[74] = "\x98\xA0\x99\x50";
  texts[75] = "B\x81\x7F" "b";
  return texts;
}

std::vector<std::pair<uint32_t, std::string>> front_end_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {{exe::kMessageFileFormat, "%s%s\\%s.txt"},
          {exe::kMessageFallbackFormat, std::string("%s%s\\") + kDefaultMessageFile + ".txt"},
          // The briefing's pictures (the pictures' folder, the entry's name)
          // and its spoken part (the speech folder, the number).
          {exe::kPrepPictureFormat, "%s%s"},
          {exe::kPrepSpeechFormat, "%sB%d.wav"},
          {exe::kPrepKeywordStart, kKeywordStart},
          {exe::kPrepKeywordAppend, kKeywordAppend},
          {exe::kPrepKeyword, kKeyword},
          // The unit page's pictures of classes (the picture sets' folder,
          // the number) and their palette (the pictures' folder).
          {exe::kClassPictureFormat, "%sClass%d"},
          {exe::kClassPaletteFormat, "%sClass.bmp"},
          // The marker of a text that a mission's name stands for.
          {exe::kHashMarkerText, "#"}};
  // The closing display's sets, engine paths and music.
  for (auto& text : closing_display_texts()) t.push_back(std::move(text));
  return t;
}

std::vector<std::pair<std::string, std::string>> front_end_image_texts() {
  return {{"scenes.file_object_delimiters", " \r\n\t"},
          {"scenes.file_object_end", "END"},
          {"scenes.file_object_entry", "OBJECT"},
          {"dialogs.info_file_name", kInfoFile}};
}

std::string class_picture_set(int picture) { return "Class" + std::to_string(picture); }

std::string listed_mission_name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "fe_%02d", n);
  return name;
}

Files front_end_game_files() {
  Files files = game_files();
  add_front_end_files(files);
  return files;
}

void add_front_end_files(Files& files) {
  // The double-byte language's folder: the English texts, the session
  // screen's in its own characters.
  Files added;
  const std::string english = "Text/English/", other = std::string("Text/") + kDoubleByteLanguage + "/";
  for (const auto& [path, bytes] : files)
    if (path.starts_with(english)) added[other + path.substr(english.size())] = bytes;
  for (auto& [path, bytes] : added) files[path] = bytes;
  for (const auto& [path, bytes] : files)
    if (path.starts_with(other) && path.ends_with("Session.txt")) files[path] = bank_bytes(double_byte_session_texts());
  // The default message file of each language: the set-up page's briefing
  // of a mission not yet chosen, marked with a colour and a font change,
  // in two-byte characters in the double-byte language.
  files[english + kDefaultMessageFile + ".txt"] = markup_file({{"B0", kDefaultBriefing}});
  files[other + kDefaultMessageFile + ".txt"] =
      markup_file({{"B0", "A \x83\x41\x84\x40 {#2}\x88\x9F\x93\xFA{#0} Ab {\xA7" "1}\x99\x50 end"}});
  // The first mission's briefing, its pictures and spoken part (the
  // add-on's number of its site, 51, and 50).
  files[english + kFirstMissionName + ".txt"] = briefing_file();
  files[std::string("Pictures/") + kBriefingPicture] =
      grey_picture(kBriefingPictureWidth, kBriefingPictureHeight, kBriefingPictureColour);
  files["Speech/B101.wav"] = wave_file();
  // The unit classes' pictures: animated sets and their palette.
  for (int picture = 0; picture < 3; ++picture)
    files["Sets/" + class_picture_set(picture)] = animation_set_file(kResultAnimationFrames, kResultAnimationSize);
  files["Pictures/Class.bmp"] = palette_file();
  // The info pages of units, orders and classes: one page for every record
  // without a page of its own.
  files[std::string("Text/Msg/English/") + kInfoFile + ".txt"] = markup_file({{"**", "No notes on this one."}});
  // The campaign missions' object file.
  files[kObjectFile] = bytes(
      "OBJECTS\r\n"
      "OBJECT tank.3do - - - 64 0 0 - 10 5 -3\r\n"
      "OBJECT gun.3do - - - 0 32 16 - 100 200 8\r\n"
      "OBJECT nothing.3do - - - 0 0 0 - 1 1 1\r\n"
      "END\r\n"
      "OBJECT rifle.3do - - - 0 0 0 - 2 2 2\r\n");
  // The Arena under other names, listed with it for two players.
  const std::vector<uint8_t> arena = files.at(std::string("Maps/") + kArenaMissionName + kMissionExtension);
  const std::vector<uint8_t> script = files.at(std::string("Maps/") + kArenaMissionName + kScriptExtension);
  for (int n = 1; n <= kListedMissions; ++n) {
    files["Maps/" + listed_mission_name(n) + kMissionExtension] = arena;
    files["Maps/" + listed_mission_name(n) + kScriptExtension] = script;
  }
  files[std::string("Maps/") + kReferencedMissionName + kMissionExtension] = arena;
  files[std::string("Maps/") + kReferencedMissionName + kScriptExtension] = script;
}

}  // namespace game::synthetic
