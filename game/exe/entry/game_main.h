// The game's entry: one copy only, the command line (language, renderer,
// start-up dialog), every module started in its fixed order, the main
// window and the first screen, then the message loop and the shut-down.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"
#include "exe/players/players.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kDialogStartWord = 0x50dc18u;   // int32: 1 when the dialog word was given
inline constexpr uint32_t kLanguageCode = 0x50dc1cu;      // int32: 1, 2, 3, 7, 8 or 9
inline constexpr uint32_t kRendererWord = 0x50dc20u;      // int32: 4, 5 or 6
inline constexpr uint32_t kEngineKind = 0x50dc24u;        // int32: 0, 2 or 3; 3 the first engine library
inline constexpr uint32_t kStartMode = 0x50dc28u;         // int32: 7 first screen, 8 first mission at once
inline constexpr uint32_t kFullScreenWord = 0x50dc60u;    // int32: InitDisplay's full-screen argument
inline constexpr uint32_t kRunStartUpDialog = 0x50dc64u;  // int32: 1 when the dialog is shown
// The instance handle: kAppInstance (process.h).

inline constexpr int32_t kStartNormal = 7;
inline constexpr int32_t kStartFirstMission = 8;

// The add-on flag the loader writes into the image before the game starts.
inline constexpr uint32_t kAddOnFlag = kAddOnOptionWord;

// Texts of the game's file.
inline constexpr uint32_t kLauncherProgram = 0x4c60ccu;     // started when the command line is empty
inline constexpr uint32_t kCommandLineFormat = texts::kFormatOneText;   // copies the command line
inline constexpr uint32_t kCommandLineDelimiter = 0x4c60c8u;
inline constexpr uint32_t kDataDriveProbe = 0x4c6040u;      // the file that marks the data drive
inline constexpr uint32_t kMainTextBankName = 0x4c5f74u;    // bank 3
inline constexpr uint32_t kSecondTextBankName = 0x4c5f68u;  // bank 4
inline constexpr uint32_t kGlideEngineLibrary = 0x4c5f48u;  // engine kind 3
inline constexpr uint32_t kOtherEngineLibrary = 0x4c5f2cu;  // every other kind
inline constexpr uint32_t kStartUpScriptName = 0x4c5ea0u;   // in data directory 5

// The command-line words, each with the word it sets and the value.
inline constexpr uint32_t kDialogWord = 0x4c60c0u;
inline constexpr uint32_t kRendererWord5 = 0x4c60b8u;
inline constexpr uint32_t kRendererWord4 = 0x4c60acu;
inline constexpr uint32_t kRendererWord6 = 0x4c60a4u;
inline constexpr uint32_t kLanguageWord1 = 0x4c6098u;
inline constexpr uint32_t kLanguageWord2 = 0x4c6090u;
inline constexpr uint32_t kLanguageWord3 = 0x4c6088u;
inline constexpr uint32_t kLanguageWord8 = 0x4c607cu;
inline constexpr uint32_t kLanguageWord9 = 0x4c6070u;
inline constexpr uint32_t kLanguageWord7 = 0x4c6064u;

// Language-name texts, and the name a language code without one is checked
// against.
inline constexpr uint32_t kDialogLanguageName = 0x4c605cu;
inline constexpr uint32_t kLanguageNameB = 0x4c5e88u;
inline constexpr uint32_t kLanguageNameC = 0x4c5e80u;
inline constexpr uint32_t kLanguageNameD = 0x4c5e78u;
inline constexpr uint32_t kLanguageNameF = 0x4c5e70u;
inline constexpr uint32_t kNamelessLanguage = 0x4c5e68u;

// The entry's switch tables: language code - 1 (nine dwords) and engine
// kind (four dwords).
inline constexpr uint32_t kLanguageCaseTable = 0x44a4d8u;
inline constexpr uint32_t kDisplayCaseTable = 0x44a4fcu;

// The start-up dialog.
inline constexpr uint32_t kStartUpDialogResource = 101;

// Texts of text bank 3 the start-up's message boxes show (caption, text).
inline constexpr int32_t kNoEngineCaption = 110, kNoEngineText = 111;
inline constexpr int32_t kNoMusicCaption = 112, kNoMusicText = 113;
inline constexpr int32_t kOldDirectXCaption = 114, kOldDirectXText = 115;

// The oldest DirectX the game runs with.
inline constexpr uint32_t kLeastDirectXVersion = 0x500;

// ---- import slots ----

inline constexpr uint32_t kGetCurrentProcessSlot = 0x525598u;
inline constexpr uint32_t kSetPriorityClassSlot = 0x52559cu;
inline constexpr uint32_t kGetCurrentThreadSlot = 0x5255a0u;
inline constexpr uint32_t kSetThreadPrioritySlot = 0x5255a4u;
// Also used: the C runtime's letter-case conversion (memory_helpers.h),
// DialogBoxParamA and MessageBoxA (window_helpers.h), GetCurrentDirectoryA (system_probe.h), GetTickCount and strtok
// (cd_music.h), wsprintfA (files.h), BitBlt (presentation.h), GetSystemMetrics,
// DestroyWindow and the message loop's (main_window.h).

// ---- routines ----

// The game's WinMain: 1 after a normal end, 0 after a failed start, -1 when
// another copy runs, the command line is empty or the language has no name.
GUEST_ROUTINE(GameWinMain, 0x4494c0, Stdcall,
              int32_t(uint32_t instance, uint32_t previous, uint32_t command_line, int32_t show));

}  // namespace game::exe
