// The runtime's per-run state that every emulated interface shares, reached
// through GuestContext::host. Areas owned by later layers are held through
// shared pointers to types those layers define, so they can grow without
// reshaping this record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/heap.h"

namespace recomp {

struct ScriptState;       // test script (host/script.h)
struct QuestionFont;      // runtime questions in the game's fonts
struct FileTables;        // open files and folder listings
struct RegistryStore;     // emulated registry
struct MessageQueue;      // window messages
struct VideoState;        // window and presenter
struct ScreenSource;      // the emulated display as presentation reads it
struct FramePacing;       // pacing after a flip or swap
struct DirectDrawState;   // surfaces, palettes, method tables
struct GlideState;        // Glide screen, textures, renderers
struct SoundState;        // DirectSound objects and the mixer
struct CdMusicState;      // CD music playback
struct DInputState;       // DirectInput devices
struct GamepadState;      // gamepad sticks, triggers and buttons
struct TimerState;        // multimedia timers
struct CrtState;          // the game's C runtime (crt/)

struct PeExport {
  std::optional<std::string> name;
  uint32_t address = 0;
  uint32_t ordinal = 0;
};

struct LoadedModule {
  std::string name;  // lower case
  std::vector<PeExport> exports;
  uint32_t base = 0;
  uint32_t entry = 0;  // 0: none
  bool entry_done = false;
};

struct MouseState {
  int32_t x = 320, y = 240;  // in 640 x 480 game coordinates
  uint32_t buttons = 0;
};

struct Clocks {
  uint64_t start_ns = 0;        // monotonic reading at creation
  uint64_t start_wall_ms = 0;   // second reading: wall clock at creation
  uint64_t idle_total_ns = 0;   // time the game spent sleeping or waiting
  uint32_t last_tick = 0;       // GetTickCount's last reading
  uint32_t tick_repeats = 0;    // how often in a row that reading came again
  // A script's fixed clock (kernel32.h): the game's time moves only as the
  // game waits, never with the host's.
  bool scripted = false;
  uint32_t start_tick = 0;      // GetTickCount's reading at the start
  uint64_t scripted_ns = 0;     // the game's time since the start
  uint64_t paced_ns = 0;        // scripted_ns at the last frame the game paced
  uint64_t shown_ns = 0;        // scripted_ns at the last frame shown
};

struct HostState {
  // Modules and the game.
  std::vector<LoadedModule> modules;
  std::unordered_map<std::string, uint32_t> import_keys;  // import key -> its slot's guest address
  std::string executable_name;  // the executable's file name, lower case
  std::string game_folder;
  std::string game_name;
  std::string command_line;
  std::span<const uint8_t> icon;
  std::vector<std::string> music_prefixes;
  std::vector<std::pair<std::string, uint32_t>> mod_values;  // (option id, chosen index)
  // The game's one-byte text key, as the copy's loaders hand it to the
  // descrambler: what the game fixes that read text files use. None when
  // the copy gives none; they then tell a file's key from its letters.
  std::optional<uint8_t> text_key;
  // The code the game's entry ends with when its own start fails, if the
  // game has one; the files the game looked for and didn't find (guest
  // path, host path), the first ones of the run, to tell when it does.
  std::optional<uint32_t> failed_start_code;
  std::vector<std::pair<std::string, std::string>> files_not_found;

  // Memory and handles.
  uint32_t last_error = 0;
  GuestHeap heap;
  uint32_t virtual_memory_position = 0x60000000u;
  uint32_t handle_counter = 0x100;
  std::shared_ptr<FileTables> files;
  uint32_t command_line_a = 0;  // guest copies, made on first request
  uint32_t command_line_w = 0;
  uint32_t environment_block = 0;  // the empty environment, both forms
  std::vector<uint32_t> tls_values;  // thread-local slots (one game thread)

  // Operating-system emulation.
  std::shared_ptr<RegistryStore> registry;
  std::shared_ptr<MessageQueue> messages;
  uint32_t main_window = 0;
  MouseState mouse;
  Clocks clocks;
  std::shared_ptr<TimerState> timers;
  std::shared_ptr<CrtState> crt;

  // Screen, sound and input.
  std::shared_ptr<VideoState> video;
  std::shared_ptr<ScreenSource> screen;
  double presentation_seconds = 0;  // time spent presenting pictures
  std::shared_ptr<FramePacing> pacing;
  std::shared_ptr<DirectDrawState> ddraw;
  std::shared_ptr<GlideState> glide;
  std::shared_ptr<SoundState> sound;
  std::shared_ptr<CdMusicState> cd_music;
  std::shared_ptr<DInputState> dinput;
  std::shared_ptr<GamepadState> gamepad;

  // Test script and game fixes.
  std::shared_ptr<ScriptState> script;
  bool script_running = false;
  bool script_answer = true;
  std::string script_out_dir = ".";
  std::shared_ptr<QuestionFont> question_font;
  uint32_t frame_limiter_key_count = 0;
  uint32_t frame_limiter_keys_seen = 0;  // the count the frame-limiter fix last saw

  // The next handle of the run: the counter raised by 4. Never reused.
  uint32_t next_handle() { return handle_counter += 4; }
  // The chosen index of a game-fix option, if the run has one.
  std::optional<uint32_t> mod_value(std::string_view id) const;
};

std::unique_ptr<HostState> create_host_state(const std::string& game_folder);

// The game's time on the host's monotonic scale: `clocks.start_ns` at the
// start (a script's fixed clock: kernel32.h).
uint64_t guest_clock_ns(const HostState& host);

}  // namespace recomp
