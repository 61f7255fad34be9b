// The game thread: lays the game's modules out in one flat 4 GiB guest
// address space, binds them together and to the runtime, and runs the
// libraries' entries and then the executable's entry point.
//
// Guest memory needs no handler of its own here: the reservation is an
// anonymous private mapping, so the system hands each page out zero-filled
// on its first touch, which is all the game expects of untouched memory.
#include "start/game_thread.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "cpu/dispatch.h"
#include "crt/crt.h"
#include "host/host_state.h"
#include "sys/text.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "loader/module_loader.h"
#include "advapi32/registry.h"
#include "host/script.h"
#include "loader/game_files.h"
#include "pe/pe_image.h"
#include "sys/fatal.h"
#include "sys/platform.h"
#include "sys/host_files.h"

namespace recomp {

namespace {

constexpr uint32_t kStackBase = 0x70000000u;   // top of the guest stack
constexpr uint32_t kStackLimit = 0x6FC00000u;  // its lowest address
// The libraries whose entries the start runs, in this order.
constexpr const char* kLibraryEntries[] = {"msvcrt.dll", "msvcirt.dll", "harvolink.dll"};

// A hexadecimal number of at most 32 bits: digits and letters a to f in
// either case after an optional "+", nothing else.
std::optional<uint32_t> parse_hex32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// The test script's leading "clock:" step, then its "errors:" step and then
// its "watch:" step. The clock step, the runtime's own for runs that must
// repeat exactly, is taken first, before anything of the game has read the
// time, so that no reading comes from the host's clock.
void take_script_settings(GuestContext& ctx, const std::vector<ModuleImage>& modules) {
  if (!ctx.host->script) return;
  auto& pending = ctx.host->script->pending;
  constexpr std::string_view kClock = "clock:", kErrors = "errors:", kWatch = "watch:";
  if (!pending.empty() && pending.front().starts_with(kClock)) {
    const std::string step = std::move(pending.front());
    pending.pop_front();
    if (std::optional<uint32_t> tick = parse_unsigned_32(std::string_view(step).substr(kClock.size()))) {
      start_scripted_clock(*ctx.host, *tick);
      std::printf("clock: the tick count starts at %u ms and moves only as the game waits\n", *tick);
    } else {
      std::printf("clock ignored: its tick count is no decimal number of at most 32 bits\n");
    }
  }
  if (!pending.empty() && pending.front().starts_with(kErrors)) {
    const std::string step = std::move(pending.front());
    pending.pop_front();
    ctx.trace_entries = 1;
    if (auto address = parse_hex32(std::string_view(step).substr(kErrors.size())))
      ctx.error_report_address = *address;
  }
  if (!pending.empty() && pending.front().starts_with(kWatch)) {
    const std::string wanted = lower_module_name(std::string_view(pending.front()).substr(kWatch.size()));
    pending.pop_front();
    for (const ModuleImage& module : modules) {
      if (module.name != wanted) continue;
      for (const PeExport& e : module.image.exports) ctx.watched[e.address] = e.name.value_or("");
    }
  }
}

void write_unemulated_imports(const GuestContext& ctx) {
  const std::optional<std::string> path = sys::get_env("RECOMP_IMPORTS");
  if (!path || path->empty()) return;
  std::string text;
  for (const ImportSlot& slot : ctx.import_slots) {
    if (slot.function) continue;
    if (!text.empty()) text += '\n';
    text += slot.name;
  }
  std::ofstream out(sys::to_path(*path), std::ios::binary | std::ios::trunc);
  out << text;  // a file that can't be written is no reason to stop
}

// The reservation lives as long as the game thread's run.
struct GuestSpace {
  uint8_t* base = sys::reserve_guest_space();
  ~GuestSpace() { sys::release_guest_space(base); }
};

}  // namespace

void run_game(const GameThreadStart& start) {
  const GameDescription& description = *start.description;

  // 1. Every module, laid out at its base.
  std::vector<ModuleImage> images;
  for (const ModuleRecord& record : description.modules) {
    std::optional<std::string> path = find_game_file(start.folder, record.file_name);
    if (!path) fatal(std::string(record.file_name) + " is missing from " + start.folder);
    images.push_back(load_module_image(*path, static_cast<uint32_t>(record.base)));
  }

  // 2. The guest address space.
  GuestSpace space;
  if (!space.base) fatal("couldn't reserve the game's memory");

  // 3-6. Dispatch map, host state, trace settings, registers.
  GuestContext ctx;
  for (const TranslatedFunction& f : description.translated_functions)
    ctx.functions.set(static_cast<uint32_t>(f.address), f.function);
  std::unique_ptr<HostState> host = create_host_state(start.folder);
  if (std::optional<std::string> trace = sys::get_env("RECOMP_TRACE")) {
    ctx.trace_imports = 1;
    if (*trace != "1" && is_valid_utf8(*trace)) ctx.trace_filter = *trace;
  }
  ctx.memory = space.base;
  ctx.host = host.get();

  // 7. The test script's settings for the start.
  take_script_settings(ctx, images);

  // 8-9. Images into guest memory, then the imports of each module in load
  // order. Every module is in the list before any is bound, so a module may
  // import from one loaded after it.
  std::vector<LoadedModule> modules;
  for (const ModuleImage& image : images) {
    copy_module_image(ctx, image.image);
    modules.push_back(loaded_module_entry(image));
  }
  for (const ModuleImage& image : images) bind_module_imports(ctx, image.image, modules);

  // 10. Add-ons the user chose.
  for (size_t i = 0; i < description.add_ons.size() && i < start.add_on_flags.size(); ++i)
    if (start.add_on_flags[i]) ctx.write32(static_cast<uint32_t>(description.add_ons[i].guest_address), 1);

  // 11. The thread block that FS points at.
  ctx.write32(kThreadBlock + 0x00, 0xFFFFFFFFu);  // end of the exception-handler chain
  ctx.write32(kThreadBlock + 0x04, kStackBase);
  ctx.write32(kThreadBlock + 0x08, kStackLimit);
  ctx.write32(kThreadBlock + 0x18, kThreadBlock);

  // 12-13. What was put together, and the imports the runtime can't answer.
  print_start_line(stdout, std::to_string(images.size()) + " modules loaded, " + std::to_string(ctx.functions.size()) +
                               " functions, " + std::to_string(ctx.import_slots.size()) + " imports for the runtime");
  write_unemulated_imports(ctx);

  // 14. The host state's copies of the game and the run's choices.
  host->game_name = std::string(description.name);
  host->failed_start_code = description.failed_start_code;
  host->command_line = start.command_line;
  host->icon = description.icon;
  host->music_prefixes.clear();
  for (const MusicPrefix& m : description.music_prefixes) host->music_prefixes.emplace_back(m.prefix);
  host->registry = load_registry_file(start.folder, description.registry_defaults);
  host->mod_values.clear();
  for (size_t i = 0; i < description.mod_options.size() && i < start.mod_values.size(); ++i)
    host->mod_values.emplace_back(std::string(description.mod_options[i].id), start.mod_values[i]);
  if (!description.modules.empty()) host->executable_name = lower_module_name(description.modules.front().file_name);
  host->modules = std::move(modules);

  // The game's image data, found in the executable's code.
  if (description.resolve_image_data && !images.empty()) description.resolve_image_data(ctx, images);
  images.clear();  // copied; only the module list is needed from here on

  // The C runtime's functions stand in at its libraries' exports.
  bind_crt_exports(ctx);

  // 15. The libraries' entries.
  for (const char* name : kLibraryEntries) {
    for (size_t i = 0; i < host->modules.size(); ++i) {
      if (host->modules[i].name != name) continue;
      call_dll_entry(ctx, i);
      break;
    }
  }

  // 16-17. The game itself. A file without an entry point is no program to
  // start.
  const uint32_t entry = host->modules.empty() ? 0 : host->modules.front().entry;
  if (entry == 0) fatal("the game's executable has no entry point");
  ctx.push32(0);
  call_guest_address(ctx, entry);
  std::printf("the game's entry point returned\n");
  std::fflush(stdout);
}

}  // namespace recomp
