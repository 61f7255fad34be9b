// The synthetic game's session screen in its other language and with a
// longer mission list: the double-byte language's texts and the glyph
// tables its fonts draw two-byte characters from, the message files of the
// set-up page's briefing, and missions enough for the set-up page's list
// to scroll.
//
// The double-byte language is the one whose name the executable's text
// "Japanese" (the name its fonts compare with) gives, chosen by the
// command line's word -JAPANESE as a copy's players choose it. Its texts lie
// in the folder of that name beside the English ones: the same files, the
// session screen's buttons on the set-up pages written in two-byte
// characters. Each two-byte character the game holds a glyph of here is
// drawn as a 12 x 12 frame with one row across it, a row of its own (2 to
// 9: below its top, above the line a text window cuts its texts at) for every character, so a picture tells which glyph was drawn where.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"

namespace game::synthetic {

inline constexpr char kDoubleByteLanguage[] = "Japanese";
// The game's command line for a run in that language, with either engine.
inline constexpr char kDoubleByteGlideCommand[] = "Morvanteth.exe -3DFX -JAPANESE";
inline constexpr char kDoubleByteSoftwareCommand[] = "Morvanteth.exe -DIRECTX -JAPANESE";

// The two-byte characters with glyphs, each with the row its glyph draws
// across its frame (2..9): one of each group the glyph tables keep (the
// symbols of every lead byte 0x81..0x84, the first-level and the
// second-level kanji, both halves of a lead byte's trail bytes).
struct DoubleByteGlyph {
  uint16_t code;
  int mark_row;
};
std::vector<DoubleByteGlyph> double_byte_glyphs();
// The glyph's 24 bytes: twelve rows of two bytes, the first byte pixels 0
// to 7 (its top bit leftmost), the second's top four bits pixels 8 to 11.
std::vector<uint8_t> double_byte_glyph_bits(int mark_row);
// The executable's glyph tables (the records of the glyphs above) and the
// three segment tables that turn a code into its record, by address.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> double_byte_tables();

// The session screen's texts (bank 0) in the double-byte language: the
// English ones with the set-up pages' buttons in two-byte characters.
std::map<int, std::string> double_byte_session_texts();

// The executable's texts these files are named by: the message files'
// format (the text directory, the language, the name) and the one file per
// language that stands in for a missing one.
std::vector<std::pair<uint32_t, std::string>> front_end_texts();
inline constexpr char kDefaultMessageFile[] = "Default";

// The set-up page's briefing when no mission is chosen yet: the default
// message file's entry B0, in each language.
inline constexpr char kDefaultBriefing[] = "Choose a mission.";

// The missions added to the list of a game of two players without sides
// (each the Arena's map under a name of its own), so that the set-up page
// lists more than its ten rows.
inline constexpr int kListedMissions = 6;
std::string listed_mission_name(int n);  // fe_01 ...
// One more, named for the reference bank's text 0 (kReferenceBankText),
// which the list shows in its place, first: the game marks the row's text
// with "#" and the name, and the executable holds that marker.
inline constexpr char kReferencedMissionName[] = "_fe000";

// ---- the between-mission screen ----
//
// The first mission's briefing file (its name the mission's, in the
// language's text folder): part 0's text and its spoken briefing, part 1's
// text, and the pictures of both parts: part 0's first picture
// kBriefingPicture at kBriefingPictureAt, by the screen's right edge, with
// two caption lines; its second entry names a file there is not, then the
// picture again, without a place (drawn at 1, 1: its frame cut by the
// page's top-left corner); part 1's picture at kBriefingPart1At.
inline constexpr char kBriefingPicture[] = "Brief.bmp";
inline constexpr int kBriefingPictureWidth = 64, kBriefingPictureHeight = 40;
inline constexpr uint8_t kBriefingPictureColour = 200;  // its pixels' grey
struct ScreenPoint {
  int x, y;
};
inline constexpr ScreenPoint kBriefingPictureAt{600, 60}, kBriefingPart1At{420, 200};
// The keyword of the between-mission screen's commands: its start, the
// text each append key adds, and the whole keyword (the executable's).
inline constexpr char kKeywordStart[] = "k", kKeywordAppend[] = "x", kKeyword[] = "kxx";
// The unit page's picture of a unit class: the picture set of picture
// number n is "Class" n in the picture sets' folder, its palette one for
// every class; each an animated set of kResultAnimationFrames frames.
std::string class_picture_set(int picture);

// ---- the mission's object file ----
//
// The file objects of the campaign's missions (both name the engine set
// "syn" and the object set "Plain"): the object file "synPlain.obj" in the
// objects' folder, read when a saved game of such a mission is loaded. Its
// entries, after its first word: the tank's and the howitzer's models at
// places and angles of their own, an entry whose model the engine does not
// know (refused), the end keyword, and an entry after it (never read).
inline constexpr char kObjectFile[] = "Objects/synPlain.obj";
inline constexpr int32_t kFileObjectsRead = 2;
// The texts of the image-data entries read from the code that the object
// file is read with: its delimiters, its end and entry keywords.
std::vector<std::pair<std::string, std::string>> front_end_image_texts();

// The info pages' file (in the event texts' folder of the language): the
// page every record without its own shows.
inline constexpr char kInfoFile[] = "Info";

// The synthetic game with all of it, and all of it added to a game's files.
Files front_end_game_files();
void add_front_end_files(Files& files);

}  // namespace game::synthetic
