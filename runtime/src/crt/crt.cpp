// The C runtime layer's binding to the game's MSVCRT.DLL and msvcirt.dll,
// its per-run state, and the small helpers its files share.
#include "crt/crt.h"

#include <cstring>
#include <memory>
#include <vector>

#include "crt/crt_internal.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"

namespace recomp {

// ---- state and helpers ----

CrtState& crt_state(GuestContext& ctx) {
  std::shared_ptr<CrtState>& state = ctx.host->crt;
  // Created on first use, so no caller has to set it up; later calls get the same object.
  if (!state) state = std::make_shared<CrtState>();
  return *state;
}

uint32_t crt_alloc_zeroed(GuestContext& ctx, uint32_t bytes) {
  const uint32_t block = guest_alloc(ctx, bytes);
  guest_fill(ctx, block, 0, bytes);
  return block;
}

uint32_t crt_errno_address(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  // Zero means not allocated yet. The cell is kept for the run, so an address handed to the guest
  // earlier still sees values stored later.
  if (state.errno_cell == 0) state.errno_cell = crt_alloc_zeroed(ctx, 4);
  return state.errno_cell;
}

void crt_set_errno(GuestContext& ctx, int32_t value) {
  ctx.write32(crt_errno_address(ctx), static_cast<uint32_t>(value));
}

// Copies up to the first NUL, the limit or the top of memory, whichever comes first; the NUL is
// not included. With limit 4, "abcdef" gives "abcd" and "ab" gives "ab".
std::string guest_bytes(const GuestContext& ctx, uint32_t address, uint64_t limit) {
  const uint64_t n = std::min(limit, room_to_top(address));
  const uint8_t* start = ctx.ptr(address);
  const void* nul = std::memchr(start, 0, static_cast<size_t>(n));
  const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : static_cast<size_t>(n);
  return std::string(reinterpret_cast<const char*>(start), length);
}

uint32_t guest_strlen(const GuestContext& ctx, uint32_t address) {
  const uint64_t n = room_to_top(address);
  const uint8_t* start = ctx.ptr(address);
  const void* nul = std::memchr(start, 0, static_cast<size_t>(n));
  // Without a NUL the length is the remaining room, a 64-bit count; it is clamped because a plain
  // cast would turn 0x100000000 into 0.
  if (!nul) return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
  return static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start);
}

// Classifies by ASCII alone: negative values and those above 127 have no class. 'F' is upper,
// alpha and hex, 'G' only upper and alpha.
uint16_t crt_ctype(int32_t c) {
  if (c < 0 || c > 127) return 0;
  if (c == ' ') return kSpace | kBlank;
  // Has to precede the general control test, which would otherwise take tab to carriage return and
  // drop their space bit.
  if (c >= 9 && c <= 13) return kSpace | kControl;
  if (c < 32 || c == 127) return kControl;
  if (c >= '0' && c <= '9') return kDigit | kHex;
  if (c >= 'A' && c <= 'Z') return kUpper | kAlpha | (c <= 'F' ? kHex : 0);
  if (c >= 'a' && c <= 'z') return kLower | kAlpha | (c <= 'f' ? kHex : 0);
  return kPunct;
}

// ---- the two libraries ----

namespace {

// Reasons other than process attach do nothing, yet still report success with 1.
uint32_t msvcrt_entry(GuestContext& ctx, uint32_t instance, uint32_t reason, uint32_t reserved) {
  if (reason == 1) crt_start_msvcrt(ctx);  // DLL_PROCESS_ATTACH
  return 1;
}

uint32_t msvcirt_entry(GuestContext& ctx, uint32_t instance, uint32_t reason, uint32_t reserved) {
  if (reason == 1) crt_start_msvcirt(ctx);
  return 1;
}

// One emulated DLL. `entry` is the adapter for guest calls and `start` the same start-up callable
// directly from the host; names and tables are views, so their storage must outlive this.
struct Library {
  std::string_view module;
  std::vector<std::span<const CrtExport>> tables;
  std::span<const CrtData> data;
  GuestFn entry;
  void (*start)(GuestContext&);

  GuestFn find(std::string_view name) const {
    // The first match wins when two tables share a name.
    for (std::span<const CrtExport> table : tables)
      for (const CrtExport& e : table)
        if (e.name == name) return e.function;
    return nullptr;
  }
  const CrtData* find_data(std::string_view name) const {
    for (const CrtData& d : data)
      if (d.name == name) return &d;
    return nullptr;
  }
};

const std::vector<Library>& libraries() {
  // Built once and never changed, so pointers from library_named stay valid. The C library comes
  // first, which also makes crt_install_for_tests attach it before the stream library.
  static const std::vector<Library> kLibraries = {
      {"msvcrt.dll",
       {crt_memory_exports(), crt_math_exports(), crt_string_exports(), crt_stdio_exports(), crt_startup_exports(),
        crt_cxx_exports()},
       crt_msvcrt_data(),
       emulated<Stdcall, msvcrt_entry>,
       crt_start_msvcrt},
      {"msvcirt.dll", {crt_iostream_exports()}, crt_msvcirt_data(), emulated<Stdcall, msvcirt_entry>, crt_start_msvcirt},
  };
  return kLibraries;
}

const Library* library_named(std::string_view module) {
  // The comparison is exact: "msvcrt.dll" matches, "MSVCRT.DLL" does not.
  for (const Library& library : libraries())
    if (library.module == module) return &library;
  return nullptr;
}

}  // namespace

GuestFn crt_function(std::string_view dll, std::string_view name) {
  const Library* library = library_named(dll);
  // An unknown DLL, an unknown name and the name of a data export all give null.
  return library ? library->find(name) : nullptr;
}

void bind_crt_exports(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  // A library without an entry starts once both are bound: the stream
  // library's start relies on the C library's.
  std::vector<void (*)(GuestContext&)> start_now;
  for (const LoadedModule& module : ctx.host->modules) {
    const Library* library = library_named(module.name);
    if (!library) continue;
    for (const PeExport& e : module.exports) {
      // Exports without a name cannot be matched against the tables and are left as they are.
      if (!e.name) continue;
      // Functions go into the dispatch map at their export address; for data only the address is
      // noted in the CRT state.
      if (GuestFn fn = library->find(*e.name)) ctx.functions.set(e.address, fn);
      else if (library->find_data(*e.name)) state.data_exports[*e.name] = e.address;
    }
    // With an entry point, start-up waits until that entry is called with reason 1.
    if (module.entry != 0) ctx.functions.set(module.entry, library->entry);
    else start_now.push_back(library->start);
  }
  for (auto start : start_now) start(ctx);
}

// Size 0 marks a function, which crt_install_for_tests relies on to tell functions from data. An
// unknown DLL gives an empty list.
std::vector<CrtExportName> crt_export_names(std::string_view dll) {
  std::vector<CrtExportName> names;
  const Library* library = library_named(dll);
  if (!library) return names;
  for (std::span<const CrtExport> table : library->tables)
    for (const CrtExport& e : table) names.push_back({e.name, 0});
  for (const CrtData& d : library->data) names.push_back({d.name, d.size});
  return names;
}

// Lays out a made-up module per library, 1 MB apart, and returns export addresses by name. With
// base 0x10000000, the first library's functions begin at 0x10001000 in 16-byte steps, its data at
// 0x10080000, and the second library's functions at 0x10101000.
std::unordered_map<std::string, uint32_t> crt_install_for_tests(GuestContext& ctx, uint32_t base) {
  std::unordered_map<std::string, uint32_t> addresses;
  // Modules present earlier are bound again below, but their entries are not called.
  const size_t first = ctx.host->modules.size();
  uint32_t module_base = base;
  for (const Library& library : libraries()) {
    LoadedModule module;
    module.name = std::string(library.module);
    module.base = module_base;
    module.entry = module_base + 0x7FFF0;
    uint32_t function_at = module_base + 0x1000;
    uint32_t data_at = module_base + 0x80000;
    for (const CrtExportName& e : crt_export_names(library.module)) {
      uint32_t& at = e.data_size == 0 ? function_at : data_at;
      module.exports.push_back({std::string(e.name), at, 0});
      addresses[std::string(e.name)] = at;
      // Data sizes round up to 16, so a 20-byte item takes 32.
      at += e.data_size == 0 ? 16 : (e.data_size + 15) & ~15u;
    }
    ctx.host->modules.push_back(std::move(module));
    module_base += 0x100000;
  }
  bind_crt_exports(ctx);
  // Binding must come first, since it puts the library adapters at these entry addresses.
  for (size_t i = first; i < ctx.host->modules.size(); ++i) call_dll_entry(ctx, i);
  return addresses;
}

}  // namespace recomp
