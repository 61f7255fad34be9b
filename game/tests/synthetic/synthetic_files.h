// The synthetic game's data files for the start-up and the session screen's
// intro and start page: one small builder per kind of file, in the formats
// the game's code reads, and the texts of the executable that name them.
//
// The folder, as the game sees it from "C:\GAME" (its current folder):
//   Pictures\  palettes and 640 x 480 screen pictures (8-bit BMP)
//   Sets\      picture sets: fonts, cursor, map icons, panels, windows
//   Text\      scripts: unit definitions, start-up script, page script;
//              the text banks in its folder English
//   Sounds\    WAVE files
//   Save\      the options file
// The directory texts are relative names: the executable's places for them
// are 8 or 12 bytes apart, too short for "C:\GAME\" and a folder, and a
// relative name lands in the game folder all the same.
//
// Script keywords are upper case, each as long as its place in the image
// allows (its text, its zero and the fill up to the next multiple of four),
// as the game's scripts write them. The command-line words are upper case
// too: the executable converts the command line with _strupr before
// comparing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"

namespace game::synthetic {

// A text's bytes, as a file holds them.
inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// ---- one builder per kind of file ----

// A picture set of `count` frames of width x height pixels; frame f is
// filled with colour f + 1 and has its origin at its centre.
std::vector<uint8_t> picture_set_file(int count, int width, int height);
// An animated picture set: `count` frames of `size` x `size` whose edge
// (the first pixel drawn, which the blitter leaves transparent) is colour
// kAnimationEdge and whose inside is kAnimationStep x (frame + 1).
std::vector<uint8_t> animation_set_file(int count, int size);
inline constexpr uint8_t kAnimationEdge = 255;
inline constexpr uint8_t kAnimationStep = 40;
inline constexpr int kResultAnimationFrames = 4, kResultAnimationSize = 32;
// A font: a picture set whose frame c - 32 is the glyph of character c
// (32..255), each glyph 6 x 8 pixels.
std::vector<uint8_t> font_file();
// An 8-bit BMP read only for its colour table: 256 grey steps, colour i =
// (i, i, i), and a single pixel.
std::vector<uint8_t> palette_file();
// A 640 x 480 8-bit BMP in RLE8: row y (from the top) has colour
// `first_colour` + y / 16, so a wrong row order shows.
std::vector<uint8_t> screen_picture_file(uint8_t first_colour);
// The same rows uncompressed (8-bit BMP), for the readers that take the
// pixels as they stand.
std::vector<uint8_t> plain_picture_file(uint8_t first_colour);
// A script: the statements, each ended with ";" and a line end, then the
// end check.
std::vector<uint8_t> script_file(const std::vector<std::string>& statements);
// A text bank: a script that sets text n to each text.
std::vector<uint8_t> text_bank_file(const std::map<int, std::string>& texts);
// A marked-up text file: each entry's header "{:" and its two key
// characters, a blank, its text and the end mark.
std::vector<uint8_t> markup_file(const std::vector<std::pair<std::string, std::string>>& entries);
// A compact-disc track: a short Ogg Vorbis sine, one of the sound tests'.
std::vector<uint8_t> music_track_file();
// A WAVE file: a tenth of a second of silence, PCM mono 22050 Hz, 8 bits.
std::vector<uint8_t> wave_file();
// The options file: eleven option words and the player's 64-byte name. The
// game writes one when there is none, but only into a folder that exists.
// Without `follow_computer_moves` the camera does not follow the computer
// side's moves (option word 7).
std::vector<uint8_t> options_file(const std::string& player_name, bool follow_computer_moves = true,
                                  int32_t difficulty = 1);
inline constexpr char kOptionsFilePath[] = "Save/Options.cfg";

// The unit definitions: four unit classes and five unit types, then the
// statements `extra` adds; and the file's place in the game folder.
std::vector<uint8_t> unit_definitions_file(const std::vector<std::string>& extra = {});
std::string unit_definitions_path();
// The session screen's page script: text window 0, the intro's start button
// and the start page's first choice, under (320, 430).
std::vector<uint8_t> page_script_file();
// A text window the page script places on one page only: the page's
// selector, the window, its bank text and where it stands.
struct PageWindow {
  int selector, window, text, x, y;
};
// The windows of the set-up page of a game at one computer (selector 12)
// and of the game set-up page (selector 10); a click at (x + 60, y + 10)
// lands on a window.
std::vector<PageWindow> one_computer_page_windows();
// The window the page script places on the network game's provider page
// (selector 0) alone: back (window 7). The page's five rows are windows 0
// to 4 of the other pages.
std::vector<PageWindow> provider_page_windows();
// The name a player of a game at one computer takes when its name window
// is left empty.
inline constexpr char kDefaultPlayerName[] = "Nameless";
// The between-mission screen's menu script: the windows of each page,
// built for the page whose number event variable A holds (below).
std::vector<uint8_t> prep_script_file();
// The windows of the between-mission screen's pages, by page number (the
// page's own windows; a click at (x + 60, y + 10) lands on a window):
//   - main page (0), briefing (1), map page (6), display page (8), map
//     overview (10) and ending page (11): four windows 0..3 in a row along
//     the bottom, at x = 60 + 140 w;
//   - roster page (4): its nine rows 0..8 down the middle and their dismiss
//     controls 10..18 beside them, scroll up 20, scroll down 21 and done 22
//     along the bottom, recruit 27 and undo 28 above them;
//   - unit page (2): accept 0, back to the roster 1, the previous and next
//     choice 2 and 4, the unit's name 3, advance 5, the training lists of
//     classes 6 and orders 7, the animation switch 8, leave 9, undo 18, the
//     previous and next unit 20 and 21;
//   - training list (5): the mode switch 0, classes 1 and 2, orders 3 along
//     the bottom (the page lays out its entries' windows from 4 on itself);
//   - purchase window (9): its five offer rows 0..4, the category tabs 5..9
//     down the right (categories 0..4), back to the roster 10.
std::vector<PageWindow> prep_page_windows();
// The menu kit's other commands, which the main page's part of the
// between-mission screen's menu script plays after its windows: the menu
// picture loaded from kPrepKitPicture, the background cleared from it and
// shown, the marked-up page of section kPrepKitMarkupSection chosen (the
// screen has none loaded: the choice is refused), and five text windows of
// the other looks, out of the way of its row along the bottom: a green
// button, a picture button and a button with its text on the left along
// the top, a green and a grey label over the view.
struct KitWindow {
  int command;  // the script command that opens it
  int window, font, text, frame, x, y, pieces;  // as the command takes them
  int width, height;                            // a label's
};
std::vector<KitWindow> prep_kit_windows();
inline constexpr char kPrepKitPicture[] = "PrepKit.bmp";
inline constexpr uint8_t kPrepKitPictureColour = 96;  // its first palette colour
inline constexpr int kPrepKitMarkupSection = 2;
// The result screen's menu script: four text windows along the bottom, the
// same on every page.
std::vector<uint8_t> result_script_file();

// The script keywords the files use, and the texts of the text banks.
inline constexpr char kSetTextKeyword[] = "TXT";  // its place holds three characters
inline constexpr char kUnitTypeKeyword[] = "DEFINETYPE";
inline constexpr char kUnitClassAKeyword[] = "DEFINECLASSA";
inline constexpr char kUnitClassBKeyword[] = "DEFINECLASSB";
inline constexpr char kOrderRecordKeyword[] = "DEFINEORDERREC";
inline constexpr char kWindowKeyword[] = "MENUTEXTWINDOW";
// The session screen's window 6, on the pages of windows 0 to 5: its bank
// text too wide for its button, so set again in the menu's narrow font.
inline constexpr int kWideTextWindow = 6, kWideText = 150;
inline constexpr int kWideTextWindowX = 260, kWideTextWindowY = 240;
inline constexpr char kWideTextWords[] = "A choice whose name runs past its button";
// The menu kit's other commands: their entries in the dispatcher and their
// keywords.
inline constexpr ScriptWord kLoadMenuPictureCommand = {33, "LOADMENUBACKGROUND"},
                            kClearMenuBackgroundCommand = {34, "CLEARMENUBACKGROUND"},
                            kShowMenuBackgroundCommand = {35, "SHOWMENUBG"},
                            kGreenButtonCommand = {37, "MENUGREENTEXTWINDOW"},
                            kPictureButtonCommand = {38, "MENUPICTURE"},
                            kLeftTextButtonCommand = {39, "MENULEFTWINDOW"},
                            kMarkupPageCommand = {40, "MENUMARKUPPAGE"},
                            kGreenLabelCommand = {41, "MENUGREENLABEL"},
                            kGreyLabelCommand = {42, "MENUGREYLABELWINDOW"};
inline constexpr ScriptWord kKitCommands[] = {kLoadMenuPictureCommand, kClearMenuBackgroundCommand,
                                              kShowMenuBackgroundCommand, kGreenButtonCommand,
                                              kPictureButtonCommand, kLeftTextButtonCommand,
                                              kMarkupPageCommand, kGreenLabelCommand, kGreyLabelCommand};
std::map<int, std::string> main_bank_texts();     // bank 3
// Bank 4's one text, number 0: the texts that a name of "_", two characters
// and a number stands for.
inline constexpr char kReferenceBankText[] = "Reference";
// The in-game hints of four panel buttons and of three order buttons, by
// their text number (bank 3).
std::vector<std::pair<int, std::string>> button_hints();
// The players' panel's texts of bank 3, by their text number.
std::vector<std::pair<int, std::string>> panel_texts();
// The unit-action scenes' captions of bank 3, by their text number.
std::vector<std::pair<int, std::string>> action_captions();
// The ending page's lines of bank 3, by their text number, the end marker
// last.
std::vector<std::pair<int, std::string>> ending_lines();
// The first palette colour of the ending page's background picture.
inline constexpr uint8_t kEndingPictureColour = 128;
std::map<int, std::string> session_bank_texts();  // the session screen's bank 0
std::map<int, std::string> prep_bank_texts();     // the between-mission screen's bank 0
std::string prep_bank_path();                     // and its file in the game folder
std::map<int, std::string> result_bank_texts();   // the result screen's bank

// ---- the start-up's and the session screen's files ----

// Every file GameWinMain's start-up and the session screen's intro and
// start page open, by its path in the game folder.
void add_start_up_files(Files& files);
// The executable's texts these files are named by (and the words, formats
// and keywords that lead to them), each at its fixed guest address; each
// text is planted with its terminating zero.
std::vector<std::pair<uint32_t, std::string>> start_up_texts();
// The texts of image-data entries read from the code (entry name as in the
// image table), which name the session screen's files.
std::vector<std::pair<std::string, std::string>> start_up_image_texts();

}  // namespace game::synthetic
