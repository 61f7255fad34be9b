#include "exe/common/shared_texts.h"
#include "exe/saves/display_preview.h"

#include <array>
#include <cstring>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/toolkit_imports.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/scene_view.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

namespace tk = toolkit;

namespace {

// Room for one formatted text: wsprintfA writes at most 1023 characters and
// the terminator, so a long directory cannot run past the buffer into its
// neighbours.
constexpr uint32_t kTextRoom = kFormatRoom;

constexpr int32_t kWholeRange = 0x7FFFFFFF;
constexpr int32_t kGameWorldBox = 0x400000;

uint32_t operator_new(GuestContext& ctx, uint32_t size) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), size);
}

uint32_t tick_count(GuestContext& ctx) { return call_guest<Stdcall, uint32_t()>(ctx, ctx.read32(kGetTickCountSlot)); }

void set_world_bounds(GuestContext& ctx, int32_t low, int32_t high) {
  call_engine<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(ctx, kSetWorldBoundsSlot, low, low, low,
                                                                          high, high, high);
  call_engine<void(int32_t)>(ctx, kSetDepthLimitSlot, kWholeRange);
}

// Formats the three engine paths, each from its format and the data
// directory fetched just before it.
void format_paths(GuestContext& ctx, const std::array<uint32_t, 3>& buffers, const std::array<uint32_t, 3>& formats) {
  for (int i = 0; i < 3; ++i) guest_wsprintf(ctx, buffers[i], formats[i], GetPathEntry(ctx, kDisplayDataDirectory));
}

// The scene time step of `elapsed` milliseconds, as the 32-bit real the
// scene clock takes.
uint32_t time_step(GuestContext& ctx, uint32_t elapsed) {
  const auto step = static_cast<float>(static_cast<double>(elapsed) * ctx.read_f32(kDisplayTimeFactor));
  uint32_t bits = 0;
  std::memcpy(&bits, &step, 4);
  return bits;
}

// A new reading of the clock and one frame of the view with the time since
// the frame before.
uint32_t draw_frame(GuestContext& ctx, uint32_t object, uint32_t pixels) {
  const uint32_t now = tick_count(ctx);
  ctx.write32(kDisplayFrameTick, now);
  const uint32_t step = time_step(ctx, now - ctx.read32(kDisplayLastTick));
  return CallEngineSequence(ctx, object, pixels, step);
}

// ProcessObjectLists on the scene object with copies of the two object
// names, built where the callee takes its by-value arguments.
void process_names(GuestContext& ctx, uint32_t object, uint32_t first_name, uint32_t second_name) {
  ctx.esp -= 2 * tk::kStringSize + 4;
  const uint32_t arguments = ctx.esp;
  ctx.write32(arguments + 2 * tk::kStringSize, 0);
  tk::copy_string(ctx, arguments + tk::kStringSize, second_name);
  tk::copy_string(ctx, arguments, first_name);
  ctx.ecx = object;
  ctx.push32(0);
  call_guest_address(ctx, ProcessObjectLists.address);  // removes its arguments, destroys the copies
}

// LoadObjectFiles on the scene object with a copy of the set list, built
// where the callee takes its by-value argument.
void load_object_files(GuestContext& ctx, uint32_t object) {
  ctx.esp -= tk::kListSize;
  const uint32_t copy = ctx.esp;
  tk::construct_list(ctx, copy);
  ctx.write32(copy, kResourceSetListTable);
  tk::copy_elements(ctx, copy, kResourceSetList);
  ctx.ecx = object;
  ctx.push32(0);
  call_guest_address(ctx, LoadObjectFiles.address);  // removes its argument and destroys the copy
}

// ---- the loader's resource sets ----

enum class Args : uint8_t { kNone, kDir, kIndex, kDirIndex };

struct SetText {
  uint32_t format;
  Args args;
};

// One fixed set (count 0) or one set for every index from 1 to count.
struct SetGroup {
  std::array<SetText, 4> texts;
  int32_t count;
};

struct Phase {
  std::array<uint32_t, 3> paths;  // engine restart paths; all 0 when the phase has none
  const SetGroup* groups;
  int32_t group_count;
  uint32_t music;
  int32_t restart_line;
};

constexpr Args D = Args::kDir, N = Args::kNone, I = Args::kIndex, DI = Args::kDirIndex;

constexpr SetGroup kFirstPhase0[] = {{{{{0x4cbff8, DI}, {0x4cbfec, I}, {0x4cbfd0, DI}, {0x4cbfc0, I}}}, 15}};
constexpr SetGroup kFirstPhase1[] = {{{{{0x4cbf68, DI}, {0x4cbf5c, I}, {0x4cbf40, DI}, {0x4cbf30, I}}}, 34}};
constexpr SetGroup kFirstPhase2[] = {
    {{{{0x4cbed8, D}, {0x4cbecc, N}, {0x4cbeb0, D}, {0x4cbea0, N}}}, 0},
    {{{{0x4cbe88, D}, {0x4cbe7c, N}, {0x4cbe60, D}, {0x4cbe50, N}}}, 0},
    {{{{0x4cbe38, D}, {0x4cbe2c, N}, {0x4cbe10, D}, {0x4cbe00, N}}}, 0},
    {{{{0x4cbde8, D}, {0x4cbddc, N}, {0x4cbdc0, D}, {0x4cbdb0, N}}}, 0},
};
constexpr SetGroup kFirstPhase3[] = {
    {{{{0x4cbd58, D}, {0x4cbd4c, N}, {0x4cbd30, D}, {0x4cbd20, N}}}, 0},
    {{{{0x4cbd08, D}, {0x4cbcfc, N}, {0x4cbce0, D}, {0x4cbcd0, N}}}, 0},
    {{{{0x4cbcb8, D}, {0x4cbcac, N}, {0x4cbc90, D}, {0x4cbc80, N}}}, 0},
    {{{{0x4cbc68, D}, {0x4cbc5c, N}, {0x4cbc40, D}, {0x4cbc30, N}}}, 0},
    {{{{0x4cbc18, D}, {0x4cbc0c, N}, {0x4cbbf0, D}, {0x4cbbe0, N}}}, 0},
    {{{{0x4cbbc8, D}, {0x4cbbbc, N}, {0x4cbba0, D}, {0x4cbb90, N}}}, 0},
    {{{{0x4cbb78, D}, {0x4cbb6c, N}, {0x4cbb50, D}, {0x4cbb40, N}}}, 0},
};
constexpr SetGroup kSecondPhase0[] = {{{{{0x4cbb24, D}, {0x4cbb18, N}, {0x4cbaf8, D}, {0x4cbae8, N}}}, 0}};
constexpr SetGroup kThirdPhase0[] = {{{{{0x4cbabc, I}, {0x4cbaac, I}, {0x4cba84, I}, {0x4cba70, I}}}, 9}};
constexpr SetGroup kFourthPhase0[] = {{{{{0x4cb9a0, D}, {0x4cb994, N}, {0x4cb974, D}, {0x4cb964, N}}}, 0}};
constexpr SetGroup kFifthPhase0[] = {{{{{0x4cb940, D}, {0x4cb934, N}, {0x4cb914, D}, {0x4cb904, N}}}, 0}};
constexpr SetGroup kSixthPhase0[] = {{{{{0x4cb828, DI}, {0x4cb818, I}, {0x4cb7f4, DI}, {0x4cb7e0, I}}}, 11}};
constexpr SetGroup kSixthPhase1[] = {{{{{0x4cb898, DI}, {0x4cb888, I}, {0x4cb864, DI}, {0x4cb850, I}}}, 21}};
constexpr SetGroup kSeventhPhase0[] = {{{{{0x4cb7bc, DI}, {0x4cb7ac, I}, {0x4cb78c, DI}, {0x4cb778, I}}}, 8}};

template <size_t K>
constexpr Phase phase(const SetGroup (&groups)[K], uint32_t music, std::array<uint32_t, 3> paths = {},
                      int32_t line = 0) {
  return {paths, groups, static_cast<int32_t>(K), music, line};
}

// The first variant's phase bodies, in code order.
const Phase kFirstVariant[] = {
    phase(kFirstPhase0, 0x4cbfb8),
    phase(kFirstPhase1, 0x4cbf28, {0x4cbfa4, 0x4cbf90, 0x4cbf80}, 801),
    phase(kFirstPhase2, 0x4cbda8, {0x4cbf14, 0x4cbf00, 0x4cbef0}, 886),
    phase(kFirstPhase3, kDisplayMusicReference, {0x4cbd94, 0x4cbd80, 0x4cbd70}, 1009),
};
const Phase kSecondVariant = phase(kSecondPhase0, 0x4cbae0);
const Phase kThirdVariant = phase(kThirdPhase0, 0x4cba68);
const Phase kFourthVariant = phase(kFourthPhase0, 0x4cb95c);
const Phase kFifthVariant = phase(kFifthPhase0, 0x4cb8fc);
const Phase kSixthVariant[] = {
    phase(kSixthPhase0, 0x4cb7d8),
    phase(kSixthPhase1, 0x4cb848, {0x4cb8e4, 0x4cb8cc, 0x4cb8b8}, 1338),
};
const Phase kSeventhVariant = phase(kSeventhPhase0, 0x4cb770);

// The fourth variant's second phase keeps its first two texts for all sets
// and appends the last set a second time after the restart.
constexpr std::array<uint32_t, 3> kFourthPhase1Paths = {0x4cba50, 0x4cba38, 0x4cba24};
constexpr SetText kFourthPhase1Fixed[2] = {{0x4cba08, D}, {0x4cb9fc, N}};
constexpr SetText kFourthPhase1Range[2] = {{0x4cb9d8, DI}, {0x4cb9c4, I}};
constexpr int32_t kFourthPhase1Count = 18;
constexpr uint32_t kFourthPhase1Music = 0x4cb9bc;
constexpr int32_t kFourthPhase1Line = 1195;

// The loader's working storage: the four working strings (laid out as a
// record), a text buffer for each, the three engine paths and the music.
class Loader {
 public:
  explicit Loader(GuestContext& ctx) : ctx_(ctx), frame_(ctx) {
    strings_ = frame_.alloc(kResourceSetRecordSize);
    for (auto& b : texts_) b = frame_.alloc(kTextRoom);
    for (auto& b : paths_) b = frame_.alloc(kTextRoom);
    music_ = frame_.alloc(kDisplayMusicTextSize);
    for (uint32_t i = 0; i < 4; ++i) tk::construct_empty_string(ctx, string(i));
  }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;
  ~Loader() {
    for (uint32_t i = 4; i-- > 0;) tk::destroy_string(ctx_, string(i));
  }

  uint32_t string(uint32_t i) const { return strings_ + i * tk::kStringSize; }
  uint32_t music() const { return music_; }
  bool has_music() const { return has_music_; }

  // Formats text `slot` of the working record and assigns it.
  void format(uint32_t slot, const SetText& text, int32_t index) {
    const uint32_t out = texts_[slot];
    switch (text.args) {
      case Args::kNone: guest_wsprintf(ctx_, out, text.format); break;
      case Args::kDir: guest_wsprintf(ctx_, out, text.format, GetPathEntry(ctx_, kDisplayDataDirectory)); break;
      case Args::kIndex: guest_wsprintf(ctx_, out, text.format, index); break;
      case Args::kDirIndex:
        guest_wsprintf(ctx_, out, text.format, GetPathEntry(ctx_, kDisplayDataDirectory), index);
        break;
    }
    tk::assign_string_text(ctx_, string(slot), out);
  }

  // Appends a node holding a copy of the working record. A node that can't
  // be allocated is left out.
  void append() {
    const uint32_t node = operator_new(ctx_, kResourceSetNodeSize);
    if (node == 0) return;
    tk::construct_cell(ctx_, node);
    CopyResourceSetRecord(ctx_, node + kResourceSetRecord, strings_);
    tk::append_cell(ctx_, kResourceSetList, node);
  }

  void append_group(const SetGroup& group) {
    const int32_t first = group.count == 0 ? 0 : 1, last = group.count == 0 ? 0 : group.count;
    for (int32_t i = first; i <= last; ++i) {
      for (uint32_t slot = 0; slot < 4; ++slot) format(slot, group.texts[slot], i);
      append();
    }
  }

  // The engine is shut down once its new paths are formatted.
  void prepare_restart(const std::array<uint32_t, 3>& formats) {
    format_paths(ctx_, paths_, formats);
    CallEngineShutdown(ctx_);
  }
  bool restart(int32_t line) {
    if (RestartEngine(ctx_, paths_[0], paths_[1], paths_[2]) != 0) return true;
    debug_log(ctx_, kDisplayRestartFailedText, line, kDisplaySourceFile);
    return false;
  }

  // Music texts are the game's own, at most 19 characters: the bound never
  // cuts them.
  void take_music(uint32_t text) {
    copy_guest_text(ctx_, music_, text, kDisplayMusicTextSize);
    has_music_ = true;
  }

  bool run(const Phase& p) {
    const bool restarts = p.paths[0] != 0;
    if (restarts) prepare_restart(p.paths);
    for (int32_t g = 0; g < p.group_count; ++g) append_group(p.groups[g]);
    if (restarts && !restart(p.restart_line)) return false;
    take_music(p.music);
    return true;
  }

  bool run_fourth_second_phase() {
    prepare_restart(kFourthPhase1Paths);
    format(0, kFourthPhase1Fixed[0], 0);
    format(1, kFourthPhase1Fixed[1], 0);
    for (int32_t i = 1; i <= kFourthPhase1Count; ++i) {
      format(2, kFourthPhase1Range[0], i);
      format(3, kFourthPhase1Range[1], i);
      append();
    }
    if (!restart(kFourthPhase1Line)) return false;
    append();
    take_music(kFourthPhase1Music);
    return true;
  }

 private:
  GuestContext& ctx_;
  GuestFrame frame_;
  uint32_t strings_ = 0, music_ = 0;
  std::array<uint32_t, 4> texts_{};
  std::array<uint32_t, 3> paths_{};
  bool has_music_ = false;
};

// Runs the variant body the kind's table entry names; false when it fails.
bool run_variant(GuestContext& ctx, Loader& loader, uint32_t kind) {
  if (kind > 15) return true;  // builds nothing
  const uint32_t phase = ctx.read32(kDisplayPhase);
  const uint32_t target = jump_table_target(ctx, kResourceKindTable, ctx.read8(kResourceKindIndexes + kind));
  switch (target) {
    case 0x465d51: {
      if (phase > 3) return false;
      switch (const uint32_t body = jump_table_target(ctx, kResourcePhaseTable, phase)) {
        case 0x465d66: return loader.run(kFirstVariant[0]);
        case 0x465e72: return loader.run(kFirstVariant[1]);
        case 0x4660c6: return loader.run(kFirstVariant[2]);
        case 0x466606: return loader.run(kFirstVariant[3]);
        default: bad_jump_target(0x465d51, body);
      }
    }
    case 0x466eef: return phase == 0 && loader.run(kSecondVariant);
    case 0x46706f: return phase == 0 && loader.run(kThirdVariant);
    case 0x4671f2:
      if (phase == 0) return loader.run(kFourthVariant);
      return phase == 1 && loader.run_fourth_second_phase();
    case 0x467693: return phase == 0 && loader.run(kFifthVariant);
    case 0x467813:
      if (phase > 1) return false;
      return loader.run(kSixthVariant[phase]);
    case 0x467c41: return phase == 0 && loader.run(kSeventhVariant);
    case 0x467df2: return true;  // builds nothing
    default: bad_jump_target(0x465cc0, target);
  }
}

// Switches the CD music to `text` unless it is the reference text.
void switch_music(GuestContext& ctx, uint32_t text) {
  const std::string wanted = read_guest_bytes_until_nul(ctx, text, kDisplayMusicTextSize);
  if (wanted == read_guest_bytes_until_nul(ctx, kDisplayMusicReference, 0x10000)) return;
  if (GetMusicState(ctx) == 1 || GetMusicState(ctx) == 2) StopMusic(ctx);
  ctx.write32(kDisplayMusicFlag, 1);
  if (OpenCdDevice(ctx) == 0) return;
  // From the loader's own 20-byte copy: the bound never cuts.
  copy_guest_text(ctx, kDisplayMusicText, text, kDisplayMusicTextSize);
  SetMusicNoContinue(ctx, 1);
  SelectMusicTrack(ctx, kDisplayMusicText);
  StartMusic(ctx);
}

}  // namespace

// ---- the display's life cycle ----

GUEST_BODY(ResetEngineDisplayState)(GuestContext& ctx) {
  ctx.write32(kDisplayObject, 0);
  ctx.write32(kDisplaySetUp, 0);
  ctx.write32(kDisplayLoading, 0);
  ctx.write32(kDisplayPhase, 0xFFFFFFFFu);
  ctx.write32(kDisplayKind, 0xFFFFFFFFu);
}

// The game's set-up and frame routines keep unwinding records that free the
// new object or destroy the frame's copied strings when an exception passes;
// none are built here because a C++ exception ends the run at its throw, so
// nothing ever unwinds through them.
GUEST_BODY(SetUpEngineDisplay)(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind) {
  set_world_bounds(ctx, -kWholeRange, kWholeRange);
  if (ctx.read32(kDisplaySetUp) != 0) {
    debug_log(ctx, texts::kLogFormat, 0x4cb678u, 178, kDisplaySourceFile);
    return 0;
  }
  ctx.write32(kDisplaySetUp, 1);
  ctx.write32(kDisplayLoading, 0);
  ctx.write32(kDisplayMusicFlag, 0);
  const int32_t half = GetOptionWord9(ctx) == 1 ? 1 : 0;

  const uint32_t object = operator_new(ctx, kDisplaySceneObjectSize);
  if (object != 0) {
    const int32_t view_width = half ? width / 2 : width, view_height = half ? height / 2 : height;
    const uint32_t pool = GetSpanPoolBlock(ctx);
    const int32_t depth = crt_ftol(ctx, static_cast<double>(width) * ctx.read_f64(kDisplayDepthFactor));
    ConstructDisplaySceneObject(ctx, object, x, y, view_width, view_height, pool, depth, half);
  }
  ctx.write32(kDisplayObject, object);
  if (object == 0) {
    // Without an object there is nothing to draw with, and the game's code
    // would write the row pitch through the null address: the display stays
    // closed instead.
    ctx.write32(kDisplaySetUp, 0);
    return 0;
  }
  ctx.write32(object + kDisplayObjectPitch, ctx.read32(kDisplayPitch));
  ctx.write32(kDisplayKind, static_cast<uint32_t>(kind));

  // Kinds the tables give no paths are refused rather than restarting the
  // engine with unfilled paths; the display stays set up, as after a failed
  // restart.
  const auto k = static_cast<uint32_t>(kind);
  if (k > 15) return 0;
  std::array<uint32_t, 3> formats{};
  switch (jump_table_target(ctx, kDisplayPathTable, ctx.read8(kDisplayPathIndexes + k))) {
    case 0x4655ac: formats = {0x4cb664, 0x4cb650, 0x4cb640}; break;
    case 0x465601: formats = {0x4cb628, 0x4cb610, 0x4cb5fc}; break;
    case 0x465656: formats = {0x4cb5e4, 0x4cb5cc, 0x4cb5b8}; break;
    case 0x4656ab: formats = {0x4cb5a0, 0x4cb588, 0x4cb574}; break;
    case 0x465700: formats = {0x4cb55c, 0x4cb544, 0x4cb530}; break;
    case 0x465755: formats = {0x4cb518, 0x4cb500, 0x4cb4ec}; break;
    case 0x4657a7: formats = {0x4cb4d8, 0x4cb4c4, 0x4cb4b4}; break;
    default: return 0;  // the restart itself: no paths were formatted
  }
  GuestFrame frame(ctx);
  const std::array<uint32_t, 3> paths = {frame.alloc(kTextRoom), frame.alloc(kTextRoom), frame.alloc(kTextRoom)};
  format_paths(ctx, paths, formats);
  if (RestartEngine(ctx, paths[0], paths[1], paths[2]) == 0) {
    debug_log(ctx, kDisplayRestartFailedText, 296, kDisplaySourceFile);
    return 0;
  }
  return 1;
}

GUEST_BODY(IsEngineDisplaySetUp)(GuestContext& ctx) { return ctx.read_i32(kDisplaySetUp); }

GUEST_BODY(PrepareDisplayResources)(GuestContext& ctx, uint32_t pixels) {
  if (ctx.read32(kDisplaySetUp) == 0) {
    debug_log(ctx, texts::kLogFormat, 0x4cb6c8u, 387, kDisplaySourceFile);
    return 0;
  }
  if (ctx.read32(kDisplayLoading) == 0) return 0;
  if (ctx.read32(kDisplayMusicFlag) != 0) {
    ctx.write32(kDisplayMusicFlag, 0);
    ctx.write32(kDisplayFrameTick, 0);
    ctx.write32(kDisplayLastTick, tick_count(ctx));
  }
  const uint32_t object = ctx.read32(kDisplayObject);
  if (draw_frame(ctx, object, pixels) != 6) {
    ctx.write32(kDisplayLastTick, ctx.read32(kDisplayFrameTick));
    return 1;
  }

  // The current set has ended: the next one, or the next phase.
  tk::iterator_next(ctx, kResourceSetIterator);
  if (tk::iterator_at_end(ctx, kResourceSetIterator) != 0) {
    if (LoadDisplayResources(ctx) != 0) return 1;
    ctx.write32(kDisplayLoading, 0);
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kResourceSetRecordSize);
  const uint32_t node = tk::iterator_cell(ctx, kResourceSetIterator);
  for (uint32_t i = 0; i < 4; ++i)
    tk::copy_string(ctx, record + i * tk::kStringSize, node + kResourceSetRecord + i * tk::kStringSize);
  process_names(ctx, object, record + tk::kStringSize, record + 3 * tk::kStringSize);
  draw_frame(ctx, object, pixels);
  ctx.write32(kDisplayLastTick, ctx.read32(kDisplayFrameTick));
  for (uint32_t i = 4; i-- > 0;) tk::destroy_string(ctx, record + i * tk::kStringSize);
  return 1;
}

GUEST_BODY(PrepareDisplayResourcesB)(GuestContext& ctx) {
  if (ctx.read32(kDisplaySetUp) == 0) {
    debug_log(ctx, texts::kLogFormat, 0x4cb714u, 558, kDisplaySourceFile);
    return 0;
  }
  if (ctx.read32(kDisplayLoading) != 0) {
    debug_log(ctx, texts::kLogFormat, 0x4cb6fcu, 571, kDisplaySourceFile);
    return 0;
  }
  ctx.write32(kDisplayLoading, 1);
  ctx.write32(kDisplayPhase, 0);
  if (LoadDisplayResources(ctx) == 0) {
    debug_log(ctx, 0x4cb6e4u, 596, kDisplaySourceFile);
    return 0;
  }
  return 1;
}

GUEST_BODY(CloseEngineDisplay)(GuestContext& ctx) {
  if (ctx.read32(kDisplaySetUp) == 0) {
    debug_log(ctx, texts::kLogFormat, 0x4cb714u, 627, kDisplaySourceFile);
    return 0;
  }
  SetMusicNoContinue(ctx, 0);
  set_world_bounds(ctx, -kGameWorldBox, kGameWorldBox);
  ctx.write32(kDisplayLoading, 0);
  ctx.write32(kDisplaySetUp, 0);
  if (const uint32_t object = ctx.read32(kDisplayObject); object != 0)
    call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, object, 0, 1);
  tk::clear_list(ctx, kResourceSetList);
  if (CallEngineShutdown(ctx) == 0) {
    debug_log(ctx, 0x4cb728u, 666, kDisplaySourceFile);
    return 0;
  }
  return 1;
}

// ---- the scene object ----

GUEST_BODY(ConstructDisplaySceneObject)(GuestContext& ctx, uint32_t self, int32_t x, int32_t y, int32_t width,
                                        int32_t height, uint32_t pool, int32_t depth, int32_t half_size) {
  ConstructSceneView(ctx, self, x, y, width, height, pool, depth, half_size);
  ctx.write32(self, kDisplaySceneObjectTable);
  return self;
}

GUEST_BODY(DestroyDisplaySceneObject)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestructDisplaySceneObject(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestructDisplaySceneObject)(GuestContext& ctx, uint32_t self) { DestroySceneView(ctx, self); }

// ---- the static list and iterator ----

GUEST_BODY(InitStaticResourceSetList)(GuestContext& ctx) {
  ConstructStaticResourceSetList(ctx);
  AtExit(ctx, DestroyStaticResourceSetList.address);
}

GUEST_BODY(ConstructStaticResourceSetList)(GuestContext& ctx) {
  tk::construct_list(ctx, kResourceSetList);
  ctx.write32(kResourceSetList, kResourceSetListTable);
}

GUEST_BODY(DestroyStaticResourceSetList)(GuestContext& ctx) { DestroyResourceSetList(ctx, kResourceSetList); }

GUEST_BODY(InitStaticResourceSetIterator)(GuestContext& ctx) {
  ConstructStaticResourceSetIterator(ctx);
  AtExit(ctx, DestroyStaticResourceSetIterator.address);
}

GUEST_BODY(ConstructStaticResourceSetIterator)(GuestContext& ctx) {
  ConstructResourceSetIterator(ctx, kResourceSetIterator, kResourceSetList);
}

GUEST_BODY(DestroyStaticResourceSetIterator)(GuestContext& ctx) {
  tk::slot_call<void>(ctx, tk::kDestroyIteratorASlot, kResourceSetIterator);
}

// ---- the loader ----

GUEST_BODY(LoadDisplayResources)(GuestContext& ctx) {
  tk::clear_list(ctx, kResourceSetList);
  Loader loader(ctx);
  if (!run_variant(ctx, loader, ctx.read32(kDisplayKind))) return 0;

  tk::iterator_to_first(ctx, kResourceSetIterator);
  // A display without its object (never set up, or its allocation failed)
  // has nothing to load into; the calls would go through a null table.
  const uint32_t object = ctx.read32(kDisplayObject);
  if (object != 0) load_object_files(ctx, object);
  // An empty list (a kind without sets, or a body whose nodes could not be
  // allocated) has no first set to name: the iterator stands on no node.
  const bool has_sets = tk::iterator_at_end(ctx, kResourceSetIterator) == 0;
  if (object != 0 && has_sets) {
    const uint32_t record = CurrentResourceSet(ctx, kResourceSetIterator);
    process_names(ctx, object, record + tk::kStringSize, record + 3 * tk::kStringSize);
  }
  ctx.write32(kDisplayPhase, ctx.read32(kDisplayPhase) + 1);
  // Only a body that ran gives a music text; a kind without sets has none.
  if (loader.has_music()) switch_music(ctx, loader.music());
  return 1;
}

// ---- the resource-set classes ----

GUEST_BODY(CurrentResourceSet)(GuestContext& ctx, uint32_t self) {
  return ctx.read32(self + tk::kIteratorCell) + kResourceSetRecord;
}

GUEST_BODY(CopyResourceSetRecord)(GuestContext& ctx, uint32_t self, uint32_t source) {
  for (uint32_t i = 0; i < 4; ++i) tk::copy_string(ctx, self + i * tk::kStringSize, source + i * tk::kStringSize);
  return self;
}

GUEST_BODY(DestroyResourceSetList)(GuestContext& ctx, uint32_t self) {
  ctx.write32(self, kResourceSetListTable);
  tk::clear_list(ctx, self);
  tk::destroy_list(ctx, self);
}

GUEST_BODY(CopyResourceSetNode)(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = operator_new(ctx, kResourceSetNodeSize);
  if (node == 0) return 0;
  tk::construct_cell(ctx, node);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = kResourceSetRecord + i * tk::kStringSize;
    tk::copy_string(ctx, node + at, source + at);
  }
  return node;
}

GUEST_BODY(DeleteResourceSetNode)(GuestContext& ctx, uint32_t, uint32_t node) {
  if (node == 0) return;
  DestroyResourceSetNode(ctx, node);
  OperatorDelete(ctx, node);
}

GUEST_BODY(ConstructResourceSetIterator)(GuestContext& ctx, uint32_t self, uint32_t list) {
  tk::construct_iterator(ctx, self, list);
  return self;
}

GUEST_BODY(DeleteResourceSetList)(GuestContext& ctx, uint32_t self, uint32_t flags) {
  DestroyResourceSetList(ctx, self);
  if (flags & 1) OperatorDelete(ctx, self);
  return self;
}

GUEST_BODY(DestroyResourceSetNode)(GuestContext& ctx, uint32_t self) {
  for (uint32_t i = 4; i-- > 0;) tk::destroy_string(ctx, self + kResourceSetRecord + i * tk::kStringSize);
}

}  // namespace game::exe
