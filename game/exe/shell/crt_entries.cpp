#include "exe/shell/crt_entries.h"

#include "exe/common/image_data.h"
#include "exe/shell/game_main.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "host/host_state.h"

namespace game::exe {

namespace {

// jmp [slot]: the function behind the slot finds the caller's return address
// on top of the stack and returns to it.
template <uint32_t Slot>
void jump_through(GuestContext& ctx) {
  call_guest_address(ctx, ctx.read32(Slot));
}

const RoutineRegistrar kJumps[] = {
    {kEhPrologEntry, &jump_through<kEhPrologSlot>, "EhPrologEntry"},
};

// The C runtime's own atexit, found among the exports of the loaded library.
uint32_t runtime_atexit(const GuestContext& ctx) {
  for (const LoadedModule& module : ctx.host->modules) {
    if (module.name != "msvcrt.dll") continue;
    for (const PeExport& e : module.exports)
      if (e.name && *e.name == "atexit") return e.address;
  }
  return 0;
}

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

StartImageData& start_image_data() {
  static StartImageData data;
  return data;
}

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

GUEST_BODY(OperatorNew)(GuestContext& ctx, uint32_t size) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), size);
}

GUEST_BODY(OperatorDelete)(GuestContext& ctx, uint32_t block) {
  call_guest<Cdecl, void(uint32_t)>(ctx, ctx.read32(kFreeSlot), block);
}

GUEST_BODY(AtExit)(GuestContext& ctx, uint32_t routine) {
  // The executable's exit routines join the C runtime's list, which runs
  // them in the reverse order of queuing when the program ends.
  const uint32_t target = runtime_atexit(ctx);
  if (target == 0) return -1;
  return call_guest<Cdecl, int32_t(uint32_t)>(ctx, target, routine) == 0 ? 0 : -1;
}

GUEST_BODY(DynamicCast)(GuestContext& ctx, uint32_t object, uint32_t offset, uint32_t source_type,
                        uint32_t target_type, uint32_t is_reference) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kDynamicCastSlot), object, offset, source_type, target_type, is_reference);
}

GUEST_BODY(CxxFrameHandler)(GuestContext& ctx, uint32_t record, uint32_t frame, uint32_t context,
                            uint32_t dispatcher) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kFrameHandlerSlot),
                                                                             record, frame, context, dispatcher);
}

GUEST_BODY(FtolEntry)(GuestContext& ctx) {
  // A jump: _ftol finds the caller's return address on top of the stack and
  // its value on ST0.
  call_guest_address(ctx, ctx.read32(kFtolSlot));
}

GUEST_BODY(ConstructArray)(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t constructor,
                           uint32_t destructor) {
  uint32_t element = array;
  for (int32_t i = 0; i < count; ++i, element += size)
    call_guest<Thiscall, void(uint32_t)>(ctx, constructor, element);
}

GUEST_BODY(DestroyArray)(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t destructor) {
  uint32_t element = array + size * static_cast<uint32_t>(count);
  while (--count >= 0) {
    element -= size;
    call_guest<Thiscall, void(uint32_t)>(ctx, destructor, element);
  }
}

}  // namespace game::exe
