#include "exe/entry/executable_start.h"

#include "exe/common/image_data.h"
#include "exe/entry/game_main.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

// The start-up record the system fills in, and what the start reads of it.
constexpr uint32_t kStartupInfoSize = 68;
constexpr uint32_t kStartupFlags = 44;
constexpr uint32_t kStartupShowWindow = 48;  // 16 bits
constexpr uint32_t kUseShowWindow = 1;
constexpr uint32_t kShowDefault = 10;
constexpr int32_t kGuiApplication = 2;

// The command line after the program's name: past a quoted name up to and
// over its closing quote, else past every character above a blank; then
// past the blanks.
uint32_t skip_program_name(const GuestContext& ctx, uint32_t at) {
  if (ctx.read8(at) == '"') {
    ++at;
    while (ctx.read8(at) != 0 && ctx.read8(at) != '"') ++at;
    if (ctx.read8(at) == '"') ++at;
  } else {
    while (ctx.read8(at) > ' ') ++at;
  }
  while (ctx.read8(at) != 0 && ctx.read8(at) <= ' ') ++at;
  return at;
}

}  // namespace

void ExecutableStart(GuestContext& ctx) {
  const StartImageData& image = start_image_data();
  call_guest<Cdecl, void(int32_t)>(ctx, ctx.read32(image_word(image.set_app_type_slot)), kGuiApplication);
  const uint32_t initterm = ctx.read32(image_word(image.initterm_slot));
  call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, initterm, image_word(image.c_initializers_begin),
                                              image_word(image.c_initializers_end));
  {
    // argc, argv, envp and the start-up record (its new-handler mode, 0).
    GuestFrame frame(ctx);
    const uint32_t words = frame.alloc(16);
    guest_fill(ctx, words, 0, 16);
    call_guest<Cdecl, int32_t(uint32_t, uint32_t, uint32_t, int32_t, uint32_t)>(
        ctx, ctx.read32(image_word(image.getmainargs_slot)), words, words + 4, words + 8, 0, words + 12);
  }
  call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, initterm, image_word(image.cpp_initializers_begin),
                                              image_word(image.cpp_initializers_end));

  const uint32_t command_line =
      skip_program_name(ctx, call_guest<Stdcall, uint32_t()>(ctx, ctx.read32(image_word(image.command_line_slot))));
  uint32_t show = kShowDefault;
  {
    GuestFrame frame(ctx);
    const uint32_t info = frame.alloc(kStartupInfoSize);
    guest_fill(ctx, info, 0, kStartupInfoSize);
    call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(image_word(image.startup_info_slot)), info);
    if ((ctx.read32(info + kStartupFlags) & kUseShowWindow) != 0) show = ctx.read16(info + kStartupShowWindow);
  }
  const uint32_t instance =
      call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(image_word(image.module_handle_slot)), 0);
  const int32_t result = GameWinMain(ctx, instance, 0, command_line, static_cast<int32_t>(show));
  call_guest<Cdecl, void(int32_t)>(ctx, ctx.read32(image_word(image.exit_slot)), result);
}

void BindExecutableStart(GuestContext& ctx, uint32_t entry) {
  if (entry != 0) ctx.functions.set(entry, &emulated<Cdecl, ExecutableStart>);
}

}  // namespace game::exe
